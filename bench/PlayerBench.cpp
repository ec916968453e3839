// The player against raw libmpv and the stand-alone mpv, measured in the same run:
//  - exact seeks to 30 random frames of a 1080p H.264 video with a keyframe every 300 frames: how many
//    showed the requested frame, median and worst time, and the ratio of the medians (goal: at most 1.1x);
//  - 10 s of 1080p30 playback: CPU seconds against the stand-alone mpv with the same video output
//    (goal: at most 1.1x);
//  - pictures that never reached the screen during playback, against the stand-alone mpv;
//  - reading the frame index of a 1 GB transport stream against reading the file once (goal: 1.5x);
//  - 10 s of 1080p30 playback with a timed line drawn over the picture all the time, against the same
//    playback without lines: CPU seconds (goal: at most 1.15x) and pictures never shown (goal: none more);
//  - one picture back and one forward from a paused picture far from a keyframe whose neighbours have been
//    decoded, and a move 40 pictures back, from the move to the new picture on screen, against raw libmpv's
//    frame-step read from the screen the same way (goals: at most 1.1x, and 1.5x for the move); the
//    memory the decoded pictures take.
#include "BenchSupport.h"
#include "fixtures/Barcode.h"
#include "media/FrameIndex.h"
#include "media/PictureCache.h"
#include "playback/MediaPlayer.h"
#include "playback/Videoform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <mpv/client.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace framequill;
using namespace framequill::bench;
using framequill::testing::FrameOnScreen;
using framequill::testing::FrameOnScreenAt;

namespace {

// Blocks of 48 pixels, so that the number can be read from the picture drawn scaled down into a window
// a third of its width.
constexpr double kBarcodeBlock = 48;
const char* const kBarcode =
    "format=yuv420p,geq=lum='if(lt(Y,48)*lt(X,768),16+219*mod(floor(N/pow(2,floor(X/48))),2),lum(X,Y))'"
    ":cb='cb(X,Y)':cr='cr(X,Y)'";

// The side of a barcode block on the screen when the 1920 pixels wide picture is drawn `drawnWidth` wide.
double BlockOnScreen(int drawnWidth) {
    return kBarcodeBlock * drawnWidth / 1920.0;
}

// Seconds of the moving 1080p30 test picture as ffmpeg's input.
QStringList HdTestPicture(int seconds) {
    return {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-t", QString::number(seconds)};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Raw libmpv with only what an exact seek needs, drawing into a 640x360 window of its own, a file loaded.
class RawMpv {
public:
    explicit RawMpv(const std::string& path) {
        window_.resize(640, 360);
        window_.setAttribute(Qt::WA_NativeWindow);
        window_.show();
        (void)QTest::qWaitForWindowExposed(&window_);
        const std::string wid = std::to_string(window_.winId());
        for (const auto& [name, value] :
             std::initializer_list<std::pair<const char*, const char*>>{{"wid", wid.c_str()},
                                                                        {"vo", "gpu,xv,x11"},
                                                                        {"gpu-api", "opengl"},
                                                                        {"config", "no"},
                                                                        {"pause", "yes"},
                                                                        {"keep-open", "yes"},
                                                                        {"hr-seek", "yes"},
                                                                        {"audio", "no"}})
            mpv_set_option_string(mpv_, name, value);
        mpv_initialize(mpv_);
        Command({"loadfile", path.c_str()});
        WaitFor(MPV_EVENT_PLAYBACK_RESTART);
    }
    ~RawMpv() { mpv_terminate_destroy(mpv_); }
    RawMpv(const RawMpv&) = delete;
    RawMpv& operator=(const RawMpv&) = delete;

    void Command(std::vector<const char*> arguments) {
        arguments.push_back(nullptr);
        mpv_command(mpv_, arguments.data());
    }
    // Waits for the event, or for ten seconds without any.
    void WaitFor(int id) {
        for (;;) {
            const mpv_event* event = mpv_wait_event(mpv_, 10);
            if (event->event_id == id || event->event_id == MPV_EVENT_NONE)
                return;
        }
    }
    void Seek(int picture, double fps) {
        const std::string seconds = std::to_string(picture / fps);
        Command({"seek", seconds.c_str(), "absolute+exact"});
        WaitFor(MPV_EVENT_PLAYBACK_RESTART);
    }
    // Reads what mpv has queued, without waiting.
    void Drain() {
        while (mpv_wait_event(mpv_, 0)->event_id != MPV_EVENT_NONE) {
        }
    }
    QWidget* Window() { return &window_; }

private:
    QWidget window_;
    mpv_handle* mpv_ = mpv_create();
};

std::vector<double> RawSeeks(const std::string& path, const std::vector<int>& targets, double fps) {
    RawMpv mpv(path);
    std::vector<double> times;
    for (const int target : targets) {
        QElapsedTimer clock;
        clock.start();
        mpv.Seek(target, fps);
        times.push_back(Seconds(clock));
    }
    return times;
}

// Reads the screen every millisecond until it shows the picture; the seconds since `clock` began.
double SecondsUntilShown(QWidget* display, double block, int picture, const QElapsedTimer& clock) {
    while (FrameOnScreen(display, block) != picture && clock.elapsed() < 3000)
        QThread::usleep(1000);
    return Seconds(clock);
}

// Raw libmpv's own step to the next picture, from a picture, `steps` times: each from the command to the
// picture on screen.
std::vector<double> RawFrameSteps(const std::string& path, int from, int steps, double fps) {
    RawMpv mpv(path);
    mpv.Seek(from, fps);
    const double block = BlockOnScreen(640);
    QElapsedTimer shown;
    shown.start();
    SecondsUntilShown(mpv.Window(), block, from, shown);
    std::vector<double> times;
    for (int step = 1; step <= steps; ++step) {
        QElapsedTimer clock;
        clock.start();
        mpv.Command({"frame-step"});
        times.push_back(SecondsUntilShown(mpv.Window(), block, from + step, clock));
        mpv.Drain();
    }
    return times;
}

void StepBenchmark(const std::string& path) {
    constexpr int kFrom = 450, kSteps = 20, kGotoBack = 40;
    const auto window = OpenInWindow(path);
    MediaPlayer& player = *window->MediaPlayer1;
    const double block = BlockOnScreen(window->Panel1->width() - 1);
    // From a paused picture whose neighbours have been decoded, as they are a moment after any move.
    const auto settleAt = [&](int frame) {
        player.Seek(frame);
        QElapsedTimer shown;
        shown.start();
        SecondsUntilShown(window->Panel1, block, frame, shown);
        player.WaitForNearbyPictures(std::chrono::seconds(30));
    };
    const auto move = [&](int frame) {
        QElapsedTimer clock;
        clock.start();
        player.Seek(frame);
        return SecondsUntilShown(window->Panel1, block, frame, clock);
    };
    const auto steps = [&](int direction) {
        settleAt(kFrom);
        std::vector<double> times;
        for (int step = 1; step <= kSteps; ++step)
            times.push_back(move(kFrom + direction * step));
        return times;
    };
    const std::vector<double> back = steps(-1), forward = steps(1);
    std::vector<double> gotos;
    for (int i = 0; i < 5; ++i) {
        settleAt(kFrom + i);
        gotos.push_back(move(kFrom + i - kGotoBack));
    }
    const PictureSize drawn =
        FitPicture({1920, 1080}, {window->Panel1->width() - 1, window->Panel1->height() - 1});
    player.Close();
    const std::vector<double> mpv = RawFrameSteps(path, kFrom, kSteps, 30.0);
    const auto worst = [](const std::vector<double>& times) {
        return *std::max_element(times.begin(), times.end());
    };
    std::printf("one picture from picture %d (keyframes every 300), to the picture on screen, %d steps:\n",
                kFrom, kSteps);
    std::printf("  Framequill back: median %.0f ms, worst %.0f ms; forward: median %.0f ms, worst %.0f ms; "
                "%d pictures back: median %.0f ms, worst %.0f ms\n",
                Median(back) * 1e3, worst(back) * 1e3, Median(forward) * 1e3, worst(forward) * 1e3, kGotoBack,
                Median(gotos) * 1e3, worst(gotos) * 1e3);
    std::printf("  raw libmpv frame-step: median %.0f ms, worst %.0f ms\n", Median(mpv) * 1e3,
                worst(mpv) * 1e3);
    std::printf(
        "  ratio of medians: back %.2fx, forward %.2fx (goal: at most 1.1x each); %d back %.2fx (goal: "
        "at most 1.5x)\n",
        Median(back) / Median(mpv), Median(forward) / Median(mpv), kGotoBack, Median(gotos) / Median(mpv));
    const auto kept = [](PictureSize size) {
        const std::size_t pictures = PictureCache::Capacity(size);
        std::printf("  pictures kept around a paused one drawn at %dx%d: %zu, %.0f MiB\n", size.width,
                    size.height, pictures,
                    static_cast<double>(pictures) * size.width * size.height * 4 / (1 << 20));
    };
    kept(drawn);
    kept({1920, 1080});
    kept({3840, 2160});
}

// A window dragged to another size, right after a step back from a paused picture whose neighbours are
// decoded (the program's picture shown, mpv on its way there): the UI thread's time for each of 30 resizes
// of the picture's panel, every one of which fits the picture anew, against the same resizes with nothing
// open.
void ResizeBenchmark(const std::string& path) {
    constexpr int kFrom = 450, kResizes = 30;
    const auto window = OpenInWindow(path);
    MediaPlayer& player = *window->MediaPlayer1;
    QWidget& panel = *window->Panel1;
    const QSize start = panel.size();
    const auto drag = [&] {
        std::vector<double> times;
        for (int i = 1; i <= kResizes; ++i) {
            QElapsedTimer clock;
            clock.start();
            panel.resize(start - QSize(6 * i, 3 * i));
            times.push_back(clock.nsecsElapsed() / 1e9);
            QCoreApplication::processEvents();
        }
        panel.resize(start);
        return times;
    };
    player.Seek(kFrom);
    player.WaitForNearbyPictures(std::chrono::seconds(30));
    player.Seek(kFrom - 1);
    const std::vector<double> ours = drag();
    player.Close();
    const std::vector<double> empty = drag();
    const auto worst = [](const std::vector<double>& times) {
        return *std::max_element(times.begin(), times.end());
    };
    std::printf("a window dragged to another size, %d resizes right after a step, UI thread's time each:\n",
                kResizes);
    std::printf("  Framequill: median %.2f ms, worst %.2f ms; nothing open: median %.2f ms, worst %.2f ms\n",
                Median(ours) * 1e3, worst(ours) * 1e3, Median(empty) * 1e3, worst(empty) * 1e3);
    std::printf("  ratio of medians %.1fx, of the worst %.1fx\n", Median(ours) / Median(empty),
                worst(ours) / worst(empty));
}

void SeekBenchmark(const std::string& path) {
    std::mt19937 random(2024);
    std::vector<int> targets;
    for (int i = 0; i < 30; ++i)
        targets.push_back(std::uniform_int_distribution<int>(0, 599)(random));

    const auto window = OpenInWindow(path);
    MediaPlayer& player = *window->MediaPlayer1;
    std::vector<double> ours;
    int exact = 0;
    for (const int target : targets) {
        QElapsedTimer clock;
        clock.start();
        player.Seek(target);
        ours.push_back(Seconds(clock));
        QTest::qWait(20);
        exact += FrameOnScreen(window->Panel1, BlockOnScreen(window->Panel1->width() - 1)) == target ? 1 : 0;
    }
    player.Close();
    const std::vector<double> raw = RawSeeks(path, targets, 30.0);
    std::printf("seeks, 1080p H.264, keyframe every 300 frames: %d of %zu exact\n", exact, targets.size());
    const auto worst = [&](const std::vector<double>& times) {
        const auto at = std::max_element(times.begin(), times.end());
        return std::pair{*at, targets[static_cast<std::size_t>(at - times.begin())]};
    };
    const auto [oursWorst, oursWorstTarget] = worst(ours);
    const auto [rawWorst, rawWorstTarget] = worst(raw);
    std::printf("  Framequill median %.1f ms, worst %.1f ms (frame %d)\n", Median(ours) * 1e3,
                oursWorst * 1e3, oursWorstTarget);
    std::printf("  raw libmpv median %.1f ms, worst %.1f ms (frame %d)\n", Median(raw) * 1e3, rawWorst * 1e3,
                rawWorstTarget);
    std::printf("  ratio of medians: %.2fx, of the worst: %.2fx (goal: at most 1.1x each)\n",
                Median(ours) / Median(raw), oursWorst / rawWorst);
}

// The stand-alone mpv as the program uses it: x11 output, the picture scaled into a window of the program's
// size from its top-left corner, 10 s of the file.
QStringList StandAloneMpv(const std::string& path, const QString& title) {
    return {"--no-config",        "--really-quiet",         "--vo=x11",
            "--length=10",        "--geometry=650x350+0+0", "--video-align-x=-1",
            "--video-align-y=-1", "--title=" + title,       QString::fromStdString(path)};
}

void PlaybackBenchmark(const std::string& path) {
    const auto window = OpenInWindow(path);
    MediaPlayer& player = *window->MediaPlayer1;
    const double before = CpuSeconds(RUSAGE_SELF);
    player.Play();
    QTest::qWait(10000);
    const double ours = CpuSeconds(RUSAGE_SELF) - before;
    player.Close();

    const double childrenBefore = CpuSeconds(RUSAGE_CHILDREN);
    const int status = QProcess::execute("mpv", {"--no-config", "--really-quiet", "--vo=x11", "--length=10",
                                                 "--geometry=640x360+0+0", QString::fromStdString(path)});
    const double mpv = CpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
    std::printf("10 s of 1080p30 playback, CPU seconds: Framequill %.2f, mpv %.2f", ours, mpv);
    if (status == 0 && mpv > 0)
        std::printf(", ratio %.2fx (goal: at most 1.1x)\n", ours / mpv);
    else
        std::printf(" (the stand-alone mpv did not run)\n");
}

// Drops the file's pages from the page cache, so that each reading starts from the disk, as the first
// opening of a file does.
void Evict(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Watches the screen at a picture's corner for a while and counts the pictures that never showed
// between the first and the last one seen. Readings outside the video's numbers (a window not yet
// showing the video) and frame 0 (a black window reads as 0) are left out.
int PicturesMissed(QPoint corner, double block, int milliseconds, int pictures) {
    std::set<int> seen;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        if (const int number = FrameOnScreenAt(corner, block); number > 0 && number < pictures)
            seen.insert(number);
        QCoreApplication::processEvents();
    }
    if (seen.size() < 2)
        return -1;
    return *seen.rbegin() - *seen.begin() + 1 - static_cast<int>(seen.size());
}

// The screen position of the top-left corner of the window whose name matches, from xwininfo, once the
// window is on screen.
std::optional<QPoint> WindowCorner(const QString& name) {
    QProcess info;
    info.start("xwininfo", {"-name", name});
    if (!info.waitForFinished(2000) || info.exitCode() != 0)
        return std::nullopt;
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    if (!text.contains("IsViewable"))
        return std::nullopt;
    const auto value = [&](const char* label) {
        const auto at = text.indexOf(label);
        return at < 0 ? -1
                      : text.mid(at + static_cast<int>(strlen(label))).trimmed().section('\n', 0, 0).toInt();
    };
    return QPoint(value("Absolute upper-left X:"), value("Absolute upper-left Y:"));
}

// Pictures that never reached the screen in 8 s of 1080p30 playback, for the program and for the
// stand-alone mpv, both watched the same way.
void DroppedFramesBenchmark(const std::string& path) {
    const auto window = OpenInWindow(path);
    window->MediaPlayer1->Play();
    const int ours = PicturesMissed(window->Panel1->mapToGlobal(QPoint(0, 0)),
                                    BlockOnScreen(window->Panel1->width() - 1), 8000, 600);
    window->MediaPlayer1->Close();

    const QString title = "framequill-bench-mpv";
    QProcess mpv;
    mpv.start("mpv", StandAloneMpv(path, title));
    std::optional<QPoint> corner;
    for (int i = 0; i < 250 && !corner; ++i) {
        QTest::qWait(20);
        corner = WindowCorner(title);
    }
    // mpv draws the picture as large as its 650x350 window holds: 622 pixels wide.
    const int theirs = corner ? PicturesMissed(*corner, BlockOnScreen(622), 8000, 600) : -1;
    mpv.waitForFinished(15000);
    std::printf(
        "pictures never shown in 8 s of 1080p30 playback: Framequill %d, mpv %d (goal: none more than mpv)\n",
        ours, theirs);
}

void PreviewBenchmark(const std::string& path) {
    const Script noLines;
    const Script lineAllTheTime = {"{0}{100000}A line on screen all the time|and a second row under it"};
    struct Figures {
        double cpu = 0;
        int missed = 0;
    };
    const auto measure = [&](const Script& lines) {
        Figures figures;
        const auto window = OpenInWindow(path);
        MediaPlayer& player = *window->MediaPlayer1;
        player.ShowLines(lines);
        const double before = CpuSeconds(RUSAGE_SELF);
        player.Play();
        QTest::qWait(10000);
        figures.cpu = CpuSeconds(RUSAGE_SELF) - before;
        // Watching the screen costs CPU of its own: a second run counts the pictures.
        player.Seek(0);
        player.Play();
        figures.missed = PicturesMissed(window->Panel1->mapToGlobal(QPoint(0, 0)),
                                        BlockOnScreen(window->Panel1->width() - 1), 8000, 600);
        player.Close();
        return figures;
    };
    const Figures without = measure(noLines);
    const Figures with = measure(lineAllTheTime);
    std::printf("10 s of 1080p30 playback with a line drawn over it all the time, CPU seconds: %.2f, without "
                "lines %.2f, ratio %.2fx (goal: at most 1.15x)\n",
                with.cpu, without.cpu, with.cpu / without.cpu);
    std::printf("  pictures never shown in 8 s: with the line %d, without %d (goal: none more)\n",
                with.missed, without.missed);
}

void IndexBenchmark(const std::string& path) {
    std::vector<char> buffer(1 << 20);
    Evict(path);
    QElapsedTimer clock;
    clock.start();
    const int fd = ::open(path.c_str(), O_RDONLY);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
    const double read = Seconds(clock);
    Evict(path);
    clock.restart();
    const FrameIndex index = FrameIndex::Read(path, {});
    const double indexing = Seconds(clock);
    std::printf("frame index of a %.2f GB transport stream (%zu pictures): %.2f s, reading it once %.2f s, "
                "ratio %.2fx (goal: at most 1.5x)\n",
                static_cast<double>(QFileInfo(QString::fromStdString(path)).size()) / 1e9, index.Count(),
                indexing, read, indexing / read);
}

// A list for ffmpeg's concat reader naming the file as often as it takes to reach the size.
QString RepeatList(const QTemporaryDir& folder, const std::string& file, qint64 size) {
    const QString list = folder.filePath("list.txt");
    QFile out(list);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    const qint64 copies = size / std::max<qint64>(1, QFileInfo(QString::fromStdString(file)).size()) + 1;
    for (qint64 i = 0; i < copies; ++i)
        out.write(("file '" + file + "'\n").c_str());
    return list;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The baseline's raw libmpv refuses to start under a locale whose decimal point is not ".".
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir folder;
    const std::string hd = folder.filePath("hd.mp4").toStdString();
    const std::string ten = folder.filePath("ten.ts").toStdString();
    const std::string big = folder.filePath("big.ts").toStdString();
    // Names given on the command line run those benchmarks alone.
    const QStringList chosen = application.arguments().mid(1);
    const auto run = [&](const char* name) {
        return chosen.isEmpty() || chosen.contains(name);
    };
    std::printf("making the test videos...\n");
    std::fflush(stdout);
    const bool made =
        Ffmpeg(HdTestPicture(20) + QStringList{"-vf", kBarcode, "-c:v", "libx264", "-preset", "veryfast",
                                               "-g", "300", "-bf", "3", "-pix_fmt", "yuv420p",
                                               QString::fromStdString(hd)}) &&
        (!run("index") || (Ffmpeg(HdTestPicture(10) + QStringList{"-c:v", "mpeg2video", "-b:v", "80M",
                                                                  "-maxrate", "80M", "-bufsize", "20M", "-f",
                                                                  "mpegts", QString::fromStdString(ten)}) &&
                           Ffmpeg({"-f", "concat", "-safe", "0", "-i", RepeatList(folder, ten, 1000000000),
                                   "-c", "copy", "-f", "mpegts", QString::fromStdString(big)})));
    if (!made) {
        std::printf("ffmpeg could not make the test videos\n");
        return 1;
    }
    if (run("seeks"))
        SeekBenchmark(hd);
    if (run("steps"))
        StepBenchmark(hd);
    if (run("resize"))
        ResizeBenchmark(hd);
    if (run("playback"))
        PlaybackBenchmark(hd);
    if (run("dropped"))
        DroppedFramesBenchmark(hd);
    if (run("preview"))
        PreviewBenchmark(hd);
    if (run("index"))
        IndexBenchmark(big);
    return 0;
}
