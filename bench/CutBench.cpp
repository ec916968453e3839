// Finding the cuts of a 1080p H.264 film at 24000/1001 pictures a second, measured in the same run:
//  - the full pass against `ffmpeg -i FILE -vf scdet -f null -` (goal: at most 1.15x);
//  - time from the open to every picture within 30 s of the picture on screen read (goal: at most 2 s),
//    and after a jump to the middle;
//  - playback while the pass runs: pictures the player skipped in 10 s, against playback with no pass;
//  - the scores' memory a picture (goal: at most 4 bytes).
// The film is a one-minute piece of shots joined to itself; `cut_bench MINUTES` sets its length (20 by
// default; 120 for a two-hour film, which takes about a quarter of an hour).
#include "BenchSupport.h"
#include "cuts/CutReader.h"
#include "cuts/CutScores.h"
#include "cuts/VideoCuts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace framequill;
using namespace framequill::bench;

namespace {

bool MakeFilm(const QTemporaryDir& folder, const QString& film, int minutes) {
    const QString piece = folder.filePath("piece.mp4");
    // Six shots of ten seconds.
    QString shots;
    const char* sources[] = {"testsrc2",       "smptehdbars", "gradients=speed=0.02",
                             "testsrc2,hflip", "rgbtestsrc",  "gradients=speed=0.05:type=radial"};
    for (int shot = 0; shot < 6; ++shot)
        shots += QString("%1,scale=1920x1080,setsar=1,format=yuv420p,fps=24000/1001,trim=end_frame=240,"
                         "setpts=PTS-STARTPTS[s%2];")
                     .arg(sources[shot])
                     .arg(shot);
    if (!Ffmpeg({"-filter_complex", shots + "[s0][s1][s2][s3][s4][s5]concat=n=6[v]", "-map", "[v]", "-c:v",
                 "libx264", "-preset", "veryfast", "-crf", "20", "-g", "240", "-pix_fmt", "yuv420p", piece}))
        return false;
    const QString list = folder.filePath("list.txt");
    QFile out(list);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (int i = 0; i < minutes; ++i)
        out.write(("file '" + piece + "'\n").toUtf8());
    out.close();
    return Ffmpeg({"-f", "concat", "-safe", "0", "-i", list, "-c", "copy", film});
}

// Seconds until the reader has handed on every picture's difference, reading from the start.
double ReaderPass(const std::string& film, std::size_t pictures) {
    std::size_t received = 0;
    QElapsedTimer clock;
    clock.start();
    CutReader reader(
        EvenlySpaced(film, pictures, 24000.0 / 1001, 0, std::nullopt), std::vector<bool>(pictures), 0,
        [&](std::size_t, const std::vector<float>& differences) { received += differences.size(); },
        [&](const std::string& reason) { qFatal("the pictures cannot be read: %s", reason.c_str()); });
    WaitUntil([&] { return received >= pictures; }, 3600000);
    return Seconds(clock);
}

// Each measure starts without a cache.
void ForgetCache(const QTemporaryDir& folder) {
    QDir(folder.filePath("cache")).removeRecursively();
}

bool ReadWithin(const CutScores& scores, std::size_t first, std::size_t end) {
    for (std::size_t picture = first; picture < end; ++picture)
        if (!scores.IsRead(picture))
            return false;
    return true;
}

// Seconds until the pictures within 30 s of a picture are read.
double UntilReadAround(TFormVideo& window, std::size_t picture) {
    const std::size_t side = 30 * 24;
    const std::size_t count = window.Cuts1->Scores().Count();
    QElapsedTimer clock;
    clock.start();
    WaitUntil(
        [&] {
            return ReadWithin(window.Cuts1->Scores(), picture > side ? picture - side : 0,
                              std::min(count, picture + side));
        },
        60000);
    return Seconds(clock);
}

// Pictures the player went past without showing them while playing 10 s from the middle.
int SkippedWhilePlaying(TFormVideo& window) {
    MediaPlayer& player = *window.MediaPlayer1;
    player.Seek(player.Length() / 2);
    std::optional<std::size_t> last;
    int skipped = 0;
    const auto connection = QObject::connect(&player, &MediaPlayer::PictureChanged, [&](std::size_t picture) {
        if (last && picture > *last + 1)
            skipped += static_cast<int>(picture - *last - 1);
        last = picture;
    });
    player.Play();
    QTest::qWait(10000);
    QObject::disconnect(connection);
    player.Seek(player.Length() / 2);
    return skipped;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    QTemporaryDir folder;
    qputenv("XDG_CACHE_HOME", folder.filePath("cache").toUtf8());
    const QString film = folder.filePath("film.mp4");
    std::printf("making a %d-minute 1080p film...\n", minutes);
    std::fflush(stdout);
    if (!MakeFilm(folder, film, minutes)) {
        std::printf("ffmpeg could not make the film\n");
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    Ffmpeg({"-i", film, "-vf", "scdet", "-f", "null", "-"});
    const double theirs = Seconds(clock);

    const auto window = OpenInWindow(film.toStdString());
    MediaPlayer& player = *window->MediaPlayer1;
    clock.restart();
    window->Cuts1->Show(player.Video(), player.PictureShown().value_or(0));
    const double aroundOpen = UntilReadAround(*window, 0);
    WaitUntil([&] { return window->Cuts1->Status().isEmpty(); }, 3600000);
    const double ours = Seconds(clock);
    const std::size_t pictures = window->Cuts1->Scores().Count();
    const double reader = ReaderPass(film.toStdString(), pictures);
    std::printf(
        "full pass over %zu pictures: ffmpeg's scdet %.1f s; the reader alone %.1f s, ratio %.2fx; in "
        "the video window %.1f s, ratio %.2fx (goal: at most 1.15x); %zu cuts\n",
        pictures, theirs, reader, reader / theirs, ours, ours / theirs, window->Cuts1->Cuts().size());
    std::printf("scores: %.2f bytes a picture (goal: at most 4)\n",
                static_cast<double>(window->Cuts1->Scores().Differences().size() * sizeof(float)) /
                    static_cast<double>(pictures));
    std::fflush(stdout);

    window->Cuts1->Show(nullptr, 0);
    ForgetCache(folder);
    player.Seek(player.Length() / 2);
    clock.restart();
    window->Cuts1->Show(player.Video(), player.PictureShown().value_or(0));
    const double aroundMiddle = UntilReadAround(*window, pictures / 2);
    std::printf(
        "every picture within 30 s of the one on screen read: %.2f s after the open at the start, %.2f s "
        "after an open in the middle (goal: at most 2 s)\n",
        aroundOpen, aroundMiddle);
    std::fflush(stdout);

    window->Cuts1->Show(nullptr, 0);
    ForgetCache(folder);
    window->Cuts1->Show(player.Video(), player.PictureShown().value_or(0));
    const int whileReading = SkippedWhilePlaying(*window);
    const double readMeanwhile = window->Cuts1->ReadFraction();
    window->Cuts1->Show(nullptr, 0);
    const int alone = SkippedWhilePlaying(*window);
    std::printf(
        "10 s of playback: %d pictures skipped while the pass ran (it read %.0f%% meanwhile), %d without "
        "it (goal: none more)\n",
        whileReading, readMeanwhile * 100, alone);
    return 0;
}
