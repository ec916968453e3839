// The recovery journal's cost to the timing loop: the time a stamp takes on the UI thread, in the main
// window with a video open and a 10,000-line script, with the journal on against the same stamps with it
// off (its folder cannot be made); and the time from a stamp to its record being on disk. Goals: at most
// 1.1x; the worst stamp on disk within a second.
#include "BenchSupport.h"
#include "app/Application.h"
#include "app/LineHistory.h"
#include "app/Main.h"
#include "app/Program.h"
#include "app/ScriptModel.h"
#include "script/Errors.h"
#include "script/JournalFile.h"

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

using namespace framequill;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLines = 10000;
constexpr int kStamps = 1000;

struct Run {
    double uiSeconds = 0;
    std::vector<double> toDiskMs;
};

// Stamps Next on kStamps lines in a fresh program, timing each stamp on the UI thread and, with the
// journal on, when its record reached the disk.
Run Stamps(const QTemporaryDir& folder, const QString& stateHome, bool journal) {
    qputenv("XDG_STATE_HOME", stateHome.toUtf8());
    Program program;
    FirstActivation = false;
    const std::string text = folder.filePath(journal ? "on.txt" : "off.txt").toStdString();
    {
        std::ofstream out(text, std::ios::binary);
        for (int i = 0; i < kLines; ++i)
            out << "Line " << i << " of the film, as the translator wrote it\n";
    }
    std::deque<std::optional<std::string>> answers{text, folder.filePath("video.mp4").toStdString()};
    MainForm->SetDialogRunner([&](const DialogRequest&) {
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    });
    program.Show();
    (void)QTest::qWaitForWindowExposed(MainForm);
    MainForm->bttTxtFileClick();
    MainForm->bttVideoFileClick();
    MainForm->lbTxt->setCurrentIndex(MainForm->Script().index(0));

    Run run;
    std::vector<Clock::time_point> stamped(kStamps), durable(kStamps);
    std::atomic<bool> done{false};
    std::thread watch([&] {
        std::uint64_t seen = 0;
        while (!done) {
            const auto* writer = MainForm->findChild<LineHistory*>()->Journal();
            const std::uint64_t now = writer ? writer->Durable() : 0;
            for (; seen < now && seen < kStamps; ++seen)
                durable[seen] = Clock::now();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    for (int i = 0; i < kStamps; ++i) {
        const auto start = Clock::now();
        try {
            MainForm->bttMarkNextClick();
        } catch (const Error&) {
            // With the journal off, the first stamp says that changes cannot be kept.
        }
        stamped[static_cast<std::size_t>(i)] = Clock::now();
        run.uiSeconds += std::chrono::duration<double>(stamped[static_cast<std::size_t>(i)] - start).count();
        QCoreApplication::processEvents();
    }
    if (journal)
        QTest::qWait(1500);
    done = true;
    watch.join();
    if (journal)
        for (int i = 0; i < kStamps; ++i)
            run.toDiskMs.push_back(
                std::chrono::duration<double, std::milli>(durable[static_cast<std::size_t>(i)] -
                                                          stamped[static_cast<std::size_t>(i)])
                    .count());
    return run;
}

} // namespace

int main(int argc, char** argv) {
    Application application(argc, argv);
    QTemporaryDir folder;
    if (!bench::Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t", "60", "-c:v", "libx264",
                        "-preset", "veryfast", folder.filePath("video.mp4")})) {
        std::printf("ffmpeg could not make the video\n");
        return 1;
    }
    const Run off = Stamps(folder, "/proc/framequill-bench", false);
    const Run on = Stamps(folder, folder.filePath("state"), true);
    std::vector<double> toDisk = on.toDiskMs;
    std::sort(toDisk.begin(), toDisk.end());
    std::printf(
        "%d stamps on a %d-line script, UI thread: journal on %.1f ms, off %.1f ms, ratio %.2fx (goal: at "
        "most 1.1x)\n",
        kStamps, kLines, on.uiSeconds * 1000, off.uiSeconds * 1000, on.uiSeconds / off.uiSeconds);
    std::printf(
        "from a stamp to its record on disk: median %.2f ms, worst %.2f ms (goal: worst at most 1000 ms)\n",
        toDisk[toDisk.size() / 2], toDisk.back());
    return 0;
}
