/*
 * Checks how scripts are split into lines, joined, normalised and named for saving, and how they
 * are loaded from and saved to disk. Loading must split the file's bytes into lines, and saving
 * must write them back byte for byte, so that a failed or killed save leaves either the old
 * content or the new. Folders, pipes, sockets, devices and read-only files are refused and left
 * unchanged. Tests that need a smaller file size or memory limit, or that must give up root, run
 * the save in a child process through InChild, so the test process keeps its own limits.
 */
#include "script/ScriptFile.h"
#include "script/Errors.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace framequill {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// CR LF, LF and CR each end a line. So \n\r is two endings with an empty line between them, and
// \r\r\n is a CR followed by a CR LF. A final ending adds no empty line. The first NUL ends the
// text, and a leading byte-order mark and trailing blanks stay in the line.
TEST(ScriptText, SplitsOnEveryTerminatorAndStopsAtNul) {
    const std::pair<std::string, Script> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"a\nb\n", {"a", "b"}},
        {"  a \t\r\n", {"  a \t"}},
        {"ab\0cd\nef"s, {"ab"}},
        {"ab\n\0cd"s, {"ab"}},
        {"\0ab"s, {}},
        {"\xef\xbb\xbfHi\r\n", {"\xef\xbb\xbfHi"}},
    };
    for (const auto& [content, lines] : cases) {
        SCOPED_TRACE(testing::PrintToString(content));
        EXPECT_EQ(SplitScriptText(content), lines);
    }
}

TEST(ScriptText, JoinPutsCrLfAfterEveryLine) {
    // Every line gets CR LF, the last one too, so an empty script is zero bytes and a script of
    // one empty line is two bytes.
    EXPECT_EQ(JoinScriptText({}), "");
    EXPECT_EQ(JoinScriptText({""}), "\r\n");
    EXPECT_EQ(JoinScriptText({"{}{}a", "b"}), "{}{}a\r\nb\r\n");
}

TEST(ScriptText, NormalisePrefixesEveryLineThatDoesNotStartWithABrace) {
    Script lines{"", "   ", " {1}{2}x", "{1}{2}x", "{x", "Hello", "\xef\xbb\xbfHi", "}"};
    // A line that does not begin with a brace gets {}{} put in front, even one starting with a
    // space, a byte-order mark or a closing brace. {x is kept as it is, since it begins with a
    // brace. A second run changes nothing, because every line then starts with one.
    NormaliseScript(lines);
    EXPECT_EQ(lines, (Script{"{}{}", "{}{}   ", "{}{} {1}{2}x", "{1}{2}x", "{x", "{}{}Hello",
                             "{}{}\xef\xbb\xbfHi", "{}{}}"}));
    const Script once = lines;
    NormaliseScript(lines);
    EXPECT_EQ(lines, once);
}

TEST(ScriptText, ProposesTheLoadedNameWithSub) {
    // The save name is the loaded path with .sub added, unless the path already ends in exactly
    // .sub; the check is case-sensitive, so .SUB and .Sub still get .sub added.
    const std::pair<std::string, std::string> cases[] = {
        {"", ".sub"},
        {"a", "a.sub"},
        {"abc", "abc.sub"},
        {".sub", ".sub"},
        {"/m/movie.txt", "/m/movie.txt.sub"},
        {"/m/movie.sub", "/m/movie.sub"},
        {"/m/movie.SUB", "/m/movie.SUB.sub"},
        {"/m/movie.Sub", "/m/movie.Sub.sub"},
    };
    for (const auto& [path, proposal] : cases)
        EXPECT_EQ(ProposeSaveName(path), proposal) << "path: " << path;
}

// A folder of its own for each test, removed afterwards whatever its permissions.
class ScriptFileOnDisk : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X with a unique name and creates the folder.
        std::string pattern = (fs::temp_directory_path() / "framequill-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // Sets 0755 explicitly so the tests do not depend on the umask.
        fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    }
    void TearDown() override {
        // Tests that take write permission away from the folder would otherwise stop remove_all
        // from deleting what is inside.
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder_);
    }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Lists the names in the folder, sorted, so a test can see that a save left no temporary file.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

TEST_F(ScriptFileOnDisk, AnyBytesLoadAndSaveBackUnchanged) {
    const std::string longLine(100000, 'x');
    const std::string contents[] = {
        "{}{}caf\xe9\r\n{1}{2}\xb9\xe6\r\n",     // Latin-1, CP1250
        "{}{}\xef\xbb\xbf\xc3\xa9t\xc3\xa9\r\n", // UTF-8 after a byte-order mark
        "{}{}\x80\x81\xfe\xff\xc3(\r\n",         // valid in no encoding
        "{}{}" + longLine + "\r\n{}{}short\r\n", // far beyond 4095 bytes
        "",
    };
    // Each content goes through load, normalise and save and must come back byte for byte. Every
    // line already starts with a brace, so normalising changes nothing, and a second load must
    // give the same lines.
    for (const auto& content : contents) {
        const auto source = Path("in.txt"), saved = Path("out.sub");
        Write(source, content);
        Script lines = LoadScriptFile(source);
        NormaliseScript(lines);
        SaveScriptFile(saved, lines);
        EXPECT_EQ(Read(saved), content);
        EXPECT_EQ(LoadScriptFile(saved), lines);
    }
}

TEST_F(ScriptFileOnDisk, LoadingAFileThatIsNotThereOrNotAFileFails) {
    // A missing file, the folder itself and an empty path all fail with EFOpenError and a message
    // naming the path.
    for (const auto& path : {Path("missing.txt"), folder_.string(), Path("")}) {
        try {
            LoadScriptFile(path);
            ADD_FAILURE() << "loaded " << path;
        } catch (const EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
        }
    }
}

TEST_F(ScriptFileOnDisk, SaveReplacesAnExistingFileAndKeepsItsPermissions) {
    const auto target = Path("script.sub");
    Write(target, "old content that is longer than the new one\r\n");
    ::chmod(target.c_str(), 0640);
    // The old content is longer than the new, so any of it left at the end would show in the check
    // below.
    SaveScriptFile(target, {"{1}{2}new"});
    EXPECT_EQ(Read(target), "{1}{2}new\r\n");
    // The 0640 mode survives the save, and no temporary file is left beside the script.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Entries(), std::vector<std::string>{"script.sub"});
}

TEST_F(ScriptFileOnDisk, SaveThroughALinkReplacesTheFileItNames) {
    const auto real = Path("real.sub"), link = Path("link.sub");
    Write(real, "old\r\n");
    fs::create_symlink("real.sub", link);
    // The link is still a link afterwards, and the file it names holds the new text.
    SaveScriptFile(link, {"new"});
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(real), "new\r\n");
}

TEST_F(ScriptFileOnDisk, SavingOverAFolderFailsAndLeavesIt) {
    const auto target = Path("a-folder");
    fs::create_directory(target);
    try {
        // A folder at the target is reported as a file that cannot be created, and it is neither
        // removed nor replaced.
        SaveScriptFile(target, {"x"});
        ADD_FAILURE() << "saved over a folder";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + target);
    }
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(Entries(), std::vector<std::string>{"a-folder"});
}

// Runs an action in a child process, after `prepare` there, so that the child can lose root's right to
// write anywhere, or get a small file size or memory limit, without touching the test process. Returns
// what the action threw, or "" on success.
std::string InChild(const std::function<std::string()>& prepare, const std::function<void()>& action) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "no pipe";
    // The child runs prepare, then runs the action only if prepare returned an empty string, and
    // writes the outcome to the pipe.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string outcome = prepare();
        if (outcome.empty()) {
            try {
                action();
            } catch (const std::exception& e) {
                outcome = e.what();
            }
        }
        // _exit skips destructors and exit handlers, so the child does not run the test
        // framework's own teardown.
        [[maybe_unused]] auto written = ::write(pipeEnds[1], outcome.data(), outcome.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    // The parent closed its write end just above, so read sees end of file once the child exits
    // instead of waiting on the parent's own open end.
    std::string outcome;
    char buffer[256];
    // Reads until end of file, since the outcome may arrive in several pieces.
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        outcome.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    ::waitpid(child, nullptr, 0);
    return outcome;
}

std::string SaveInChild(const std::string& path, const Script& lines, bool asNobody, rlim_t fileSizeLimit) {
    return InChild(
        [&]() -> std::string {
            // The group is dropped before the user, because after setuid a process without root
            // can no longer change its group. A test run without root skips the drop.
            if (asNobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                return "cannot drop root";
            if (fileSizeLimit != RLIM_INFINITY) {
                // With SIGXFSZ ignored, a write past the limit fails as an error that the save
                // reports, instead of killing the child.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            return "";
        },
        [&] { SaveScriptFile(path, lines); });
}

TEST_F(ScriptFileOnDisk, WritableFileInAFolderWithoutWritePermissionIsRewrittenInPlace) {
    const auto target = Path("script.sub");
    Write(target, "precious\r\n");
    ::chmod(target.c_str(), 0666);
    ::chmod(folder_.c_str(), 0555);
    // The folder forbids creating files, so the only way to save is to write over the file's own
    // bytes.
    EXPECT_EQ(SaveInChild(target, {"new"}, true, RLIM_INFINITY), "");
    EXPECT_EQ(Read(target), "new\r\n");
    // A text that does not fit puts the old bytes back.
    EXPECT_EQ(SaveInChild(target, Script(1000, std::string(100, 'x')), true, 4096), "Stream write error");
    EXPECT_EQ(Read(target), "new\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"script.sub"});
}

TEST_F(ScriptFileOnDisk, NewFileInAFolderWithoutWritePermissionCannotBeCreated) {
    ::chmod(folder_.c_str(), 0555);
    const auto target = Path("new.sub");
    // Without write permission on the folder no new file can be made, and nothing must appear in
    // it.
    EXPECT_EQ(SaveInChild(target, {"new"}, true, RLIM_INFINITY), "Cannot create file " + target);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(ScriptFileOnDisk, WriteProtectedFileIsLeftAsItWasForRootAndOwnerAlike) {
    const auto target = Path("script.sub");
    // Runs once as the test's user, who may be root and so able to write anyway, and once as the
    // file's owner after dropping root. In both cases the 0444 file is refused and keeps its bytes
    // and mode.
    for (const bool asNobody : {false, true}) {
        Write(target, "precious\r\n");
        ::chown(target.c_str(), asNobody ? 65534 : ::geteuid(), asNobody ? 65534 : ::getegid());
        ::chmod(target.c_str(), 0444);
        EXPECT_EQ(SaveInChild(target, {"new"}, asNobody, RLIM_INFINITY), "Cannot create file " + target)
            << (asNobody ? "owner" : "root or the test's user");
        EXPECT_EQ(Read(target), "precious\r\n");
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        ::chmod(target.c_str(), 0644);
        fs::remove(target);
    }
}

// Special files made for the test: a FIFO, a socket and, for root, a device node like /dev/null, each
// also behind a link. None may block, be read as a script, or be replaced by a save.
class SpecialFiles : public ScriptFileOnDisk {
protected:
    // Makes a FIFO, a bound UNIX socket and, when mknod is allowed, a character device, then a
    // link to each of them.
    void SetUp() override {
        ScriptFileOnDisk::SetUp();
        ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0666), 0);
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const auto socketPath = Path("socket");
        ASSERT_LT(socketPath.size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, socketPath.c_str());
        ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        names_ = {"fifo", "socket"};
        // mknod usually succeeds only for root; without it, the device and its link are simply
        // left out.
        if (::mknod(Path("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0)
            names_.push_back("null");
        // Loops over a copy, because names_ grows inside the loop.
        for (const auto& name : std::vector<std::string>(names_)) {
            fs::create_symlink(name, Path("link-to-" + name));
            names_.push_back("link-to-" + name);
        }
    }
    void TearDown() override {
        ::close(socket_);
        ScriptFileOnDisk::TearDown();
    }
    std::vector<std::string> names_;
    int socket_ = -1;
};

TEST_F(SpecialFiles, LoadingOneFailsAtOnce) {
    // Each must fail at once; opening the FIFO for reading would otherwise wait for a writer and
    // hang the test.
    for (const auto& name : names_) {
        try {
            LoadScriptFile(Path(name));
            ADD_FAILURE() << "loaded " << name;
        } catch (const EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + Path(name));
        }
    }
}

TEST_F(SpecialFiles, SavingOntoOneIsRefusedAndLeavesIt) {
    for (const auto& name : names_) {
        try {
            SaveScriptFile(Path(name), {"x"});
            ADD_FAILURE() << "saved onto " << name;
        } catch (const EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file " + Path(name));
        }
    }
    // Each special file is still what it was, and the entry count shows that no temporary file was
    // left.
    EXPECT_TRUE(fs::is_fifo(Path("fifo")));
    EXPECT_TRUE(fs::is_socket(Path("socket")));
    if (fs::exists(Path("null"))) {
        EXPECT_TRUE(fs::is_character_file(Path("null")));
    }
    EXPECT_EQ(Entries().size(), names_.size());
}

TEST_F(ScriptFileOnDisk, NamesUpToTheLongestTheSystemAllowsSave) {
    // Names of 248, 254 and 255 bytes, counting .sub; 255 is the usual longest name on Linux. Each
    // name is saved twice, once creating the file and once replacing it.
    for (const std::size_t length : {248u, 254u, 255u}) {
        const auto target = Path(std::string(length - 4, 'n') + ".sub");
        SaveScriptFile(target, {"a"});
        SaveScriptFile(target, {"b"});
        EXPECT_EQ(Read(target), "b\r\n") << length;
        fs::remove(target);
    }
    EXPECT_TRUE(Entries().empty());
}

TEST_F(ScriptFileOnDisk, SaveKilledHalfwayLeavesNoTemporaryFileBehind) {
    const auto target = Path("script.sub");
    Write(target, "precious\r\n");
    const Script big(200000, std::string(200, 'x'));
    // The child saves in an endless loop and is killed after 5, 20 and 60 ms. Wherever the kill
    // lands, only script.sub may remain, holding either the old text or the whole new one.
    for (const int afterMs : {5, 20, 60}) {
        const pid_t child = ::fork();
        if (child == 0) {
            for (;;)
                SaveScriptFile(target, big);
        }
        ::usleep(static_cast<useconds_t>(afterMs * 1000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        EXPECT_EQ(Entries(), std::vector<std::string>{"script.sub"}) << "killed after " << afterMs << " ms";
        const auto left = Read(target);
        EXPECT_TRUE(left == "precious\r\n" || left == JoinScriptText(big));
    }
}

// A save killed after it named its temporary file leaves it under a name of its own, which the next save
// of the same file takes over; nothing else is touched.
TEST_F(ScriptFileOnDisk, ASaveTakesOverWhatAKilledSaveOfTheSameFileLeft) {
    // A leftover under this file's own temporary name is taken over, while the leftovers of
    // another file or of another naming pattern stay.
    Write(Path(".script.sub.fq-saving"), std::string(100000, 'x'));
    Write(Path(".other.sub.fq-saving"), "another file's");
    Write(Path(".fqabcdefgh"), "an older program's");
    SaveScriptFile(Path("script.sub"), {"a"});
    EXPECT_EQ(Read(Path("script.sub")), "a\r\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{".fqabcdefgh", ".other.sub.fq-saving", "script.sub"}));
    // A folder under that name is no leftover: it stays, and the save goes on under another name.
    fs::create_directory(Path(".script.sub.fq-saving"));
    SaveScriptFile(Path("script.sub"), {"b"});
    EXPECT_EQ(Read(Path("script.sub")), "b\r\n");
    EXPECT_TRUE(fs::is_directory(Path(".script.sub.fq-saving")));
    // The four entries are the folder, the two other leftovers and script.sub, so the save's
    // temporary name did not outlast it.
    EXPECT_EQ(Entries().size(), 4u);
}

// A file larger than the memory allows says how large it is, instead of the allocator's own words.
TEST_F(ScriptFileOnDisk, AFileLargerThanTheMemoryAllowsSaysHowLargeItIs) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    const auto file = Path("huge.txt");
    Write(file, "");
    // resize_file makes a 1 GiB file without writing its bytes, twice the 512 MiB address-space
    // limit set in the child.
    fs::resize_file(file, 1u << 30);
    const std::string outcome = InChild(
        [] {
            const rlimit limit{512u << 20, 512u << 20};
            return ::setrlimit(RLIMIT_AS, &limit) == 0 ? "" : "no limit";
        },
        [&] { LoadScriptFile(file); });
    // 1u << 30 is 1073741824, the size the message must report.
    EXPECT_EQ(outcome,
              "The file " + file + " is too large to load: 1073741824 bytes, more than the memory holds");
#endif
}

TEST_F(ScriptFileOnDisk, SaveThatRunsOutOfRoomFailsAndLeavesTheOldFile) {
    const auto target = Path("script.sub");
    Write(target, "precious\r\n");
    const Script big(1000, std::string(100, 'x'));
    // 102000 bytes against a 4096-byte limit: the save fails, the old file is untouched, and no
    // temporary file is left beside it.
    EXPECT_EQ(SaveInChild(target, big, false, 4096), "Stream write error");
    EXPECT_EQ(Read(target), "precious\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"script.sub"});
}

TEST_F(ScriptFileOnDisk, FailedSaveOfANewFileLeavesNothingBehind) {
    const auto target = Path("new.sub");
    // A new file whose writing fails is not left behind, not even as an empty file.
    EXPECT_EQ(SaveInChild(target, Script(1000, std::string(100, 'x')), false, 1024), "Stream write error");
    EXPECT_TRUE(Entries().empty());
}

TEST_F(ScriptFileOnDisk, EmptyScriptSavesZeroBytes) {
    const auto target = Path("empty.sub");
    // An empty script still creates the file, with zero bytes.
    SaveScriptFile(target, {});
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
}

} // namespace
} // namespace framequill
