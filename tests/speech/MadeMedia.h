#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace framequill::testing {

// The folder a fixture script made its media in: the test run's shared media folder once every video is
// made there, or else a folder of this program's own, named after `name`, that the script makes now.
inline std::filesystem::path MadeMediaFolder(const std::string& script, const std::string& name) {
    namespace fs = std::filesystem;
    if (const char* shared = std::getenv("FRAMEQUILL_TEST_MEDIA");
        shared && fs::exists(fs::path(shared) / "complete"))
        return fs::path(shared);
    const fs::path own =
        fs::temp_directory_path() / ("framequill-" + name + "-" + std::to_string(::getpid()));
    if (std::system(("bash " + script + " " + own.string() + " >/dev/null").c_str()) != 0)
        std::abort();
    return own;
}

} // namespace framequill::testing
