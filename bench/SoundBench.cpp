// The sound strip on a two-hour film with a small picture, an AAC stereo and an AC-3 5.1 track, measured in
// the same run:
//  - the reader's full pass over each track against `ffmpeg -i FILE -map 0:a:N -f null -` (goal: at most
//    1.2x), from the start and from the middle of the film;
//  - time from the end of the open to the strip's columns read around the picture on screen (goal: at most
//    300 ms), and after a jump to the middle;
//  - the columns' memory;
//  - CPU of 10 s of playback with the strip shown (its reading done) against without it (goal: at most 1.1x);
//  - the whole sync of 1,500 lines to the speech (the sound read, the voice found, the file aligned and the
//    lines placed) against ffmpeg's pass over the same track (goal: at most 1.5x), and the voice track's
//    bytes a picture (goal: at most 4).
#include "BenchSupport.h"
#include "playback/MediaPlayer.h"
#include "playback/TrackBar.h"
#include "playback/Videoform.h"
#include "sound/SoundReader.h"
#include "sound/SoundStrip.h"
#include "speech/SpeechSync.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <sys/resource.h>

using namespace framequill;
using namespace framequill::bench;

namespace {

constexpr double kRate = 24;
constexpr int kPieceMinutes = 10;
constexpr int kPieces = 12;

// Two hours: a ten-minute piece made once and joined to itself, as the encoders would take minutes.
bool MakeFilm(const QTemporaryDir& folder, const QString& film) {
    const QString piece = folder.filePath("piece.mkv");
    const QString list = folder.filePath("list.txt");
    const QString seconds = QString::number(kPieceMinutes * 60);
    if (!Ffmpeg({"-f",       "lavfi",
                 "-i",       "testsrc2=size=160x90:rate=24",
                 "-f",       "lavfi",
                 "-i",       "aevalsrc=exprs='0.5*sin(2*PI*220*t)*sin(PI*t/3)|0.4*sin(2*PI*330*t)':s=48000",
                 "-f",       "lavfi",
                 "-i",       "sine=frequency=440:sample_rate=48000",
                 "-t",       seconds,
                 "-map",     "0:v",
                 "-map",     "1:a",
                 "-map",     "2:a",
                 "-c:v",     "libx264",
                 "-preset",  "ultrafast",
                 "-g",       "240",
                 "-pix_fmt", "yuv420p",
                 "-c:a:0",   "aac",
                 "-b:a:0",   "128k",
                 "-c:a:1",   "ac3",
                 "-ac:a:1",  "6",
                 "-b:a:1",   "384k",
                 piece}))
        return false;
    QFile out(list);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (int i = 0; i < kPieces; ++i)
        out.write(("file '" + piece + "'\n").toUtf8());
    out.close();
    return Ffmpeg({"-f", "concat", "-safe", "0", "-i", list, "-map", "0", "-c", "copy", film});
}

// Seconds until the reader has handed on every column, reading from the given picture outward.
double FullPass(const std::string& film, int stream, std::size_t pictures, std::size_t centre) {
    std::size_t received = 0;
    QElapsedTimer clock;
    clock.start();
    SoundReader reader(
        EvenlySpaced(film, pictures, kRate, 0, stream), centre,
        [&](std::size_t, std::vector<SoundExtent> steps) { received += steps.size() / kSoundSteps; },
        [&](const std::string& reason) { qFatal("the sound cannot be read: %s", reason.c_str()); });
    WaitUntil([&] { return received >= pictures; }, 600000);
    return Seconds(clock);
}

double FfmpegPass(const std::string& film, int track) {
    QElapsedTimer clock;
    clock.start();
    Ffmpeg({"-i", QString::fromStdString(film), "-map", QString("0:a:%1").arg(track), "-f", "null", "-"});
    return Seconds(clock);
}

void PassBenchmark(const std::string& film, std::size_t pictures) {
    const struct {
        const char* name;
        int track;
        int stream;
    } tracks[] = {{"AAC stereo", 0, 1}, {"AC-3 5.1", 1, 2}};
    for (const auto& track : tracks) {
        const double theirs = FfmpegPass(film, track.track);
        const double fromStart = FullPass(film, track.stream, pictures, 0);
        const double fromMiddle = FullPass(film, track.stream, pictures, pictures / 2);
        std::printf("full pass over the %s track of 2 hours: ffmpeg %.2f s; reader from the start %.2f s, "
                    "ratio %.2fx; from the middle %.2f s, ratio %.2fx (goal: at most 1.2x)\n",
                    track.name, theirs, fromStart, fromStart / theirs, fromMiddle, fromMiddle / theirs);
        std::fflush(stdout);
    }
}

// Milliseconds until the columns the strip shows around the picture on screen are read.
double UntilFilledAround(const TFormVideo& window, std::size_t picture) {
    const SoundStrip& strip = *window.SoundStrip1;
    const SoundColumns& columns = window.Sound1->Columns();
    const auto side = static_cast<std::size_t>(strip.width() / 2 / strip.PixelsPerColumn() + 1);
    const std::size_t first = picture > side ? picture - side : 0;
    const std::size_t end = std::min(picture + side, columns.Count());
    QElapsedTimer clock;
    clock.start();
    WaitUntil([&] { return columns.Columns(first, end).has_value(); }, 10000);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void StripBenchmark(const std::string& film) {
    const auto window = OpenInWindow(film);
    MediaPlayer& player = *window->MediaPlayer1;
    const auto video = player.Video();
    if (!video || !video->soundStream || !video->HasPicture()) {
        std::printf("the player found no sound in the film\n");
        return;
    }
    const std::size_t pictures = video->grid.PictureCount();
    QElapsedTimer clock;
    clock.start();
    window->Sound1->Show(video, 0);
    const double shown = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const double atOpen = UntilFilledAround(*window, 0) + shown;
    const std::int32_t middle = video->grid.NumberOf(pictures / 2);
    player.Seek(middle);
    const double afterJump = UntilFilledAround(*window, pictures / 2);
    std::printf(
        "strip filled around the picture on screen (%d pixels, %d a picture): %.0f ms after the open, "
        "%.0f ms after a jump to the middle (goal: at most 300 ms)\n",
        window->SoundStrip1->width(), window->SoundStrip1->PixelsPerColumn(), atOpen, afterJump);
    std::printf(
        "columns of %zu pictures: %.2f MB (goal: at most 16 MB); the reader shares their times with the "
        "player, %.2f MB\n",
        pictures, static_cast<double>(window->Sound1->Columns().Bytes()) / (1 << 20),
        static_cast<double>(pictures * sizeof(double)) / (1 << 20));
    std::fflush(stdout);

    // Playback with the strip, once it has read everything, against playback without it.
    WaitUntil([&] { return window->Sound1->Columns().Columns(0, pictures).has_value(); }, 600000);
    const auto playFor10s = [&] {
        player.Seek(middle);
        const double before = CpuSeconds(RUSAGE_SELF);
        player.Play();
        QTest::qWait(10000);
        const double used = CpuSeconds(RUSAGE_SELF) - before;
        player.Seek(middle);
        return used;
    };
    const double with = playFor10s();
    window->Sound1->Show(nullptr, 0);
    const double without = playFor10s();
    std::printf(
        "10 s of playback, CPU seconds: with the strip %.2f, without %.2f, ratio %.2fx (goal: at most "
        "1.1x)\n",
        with, without, with / without);
}

void SyncBenchmark(const std::string& film, std::size_t pictures) {
    const double theirs = FfmpegPass(film, 0);
    // A line of 2.5 s every 4.8 s, read at 23.976 pictures a second and a second late.
    std::vector<SyncLine> lines;
    for (double at = 5; at < static_cast<double>(pictures) / kRate - 10; at += 4.8)
        lines.push_back({(at - 1) * 25 / 23.976, (at + 1.5) * 25 / 23.976, true});
    QElapsedTimer clock;
    clock.start();
    const auto video = EvenlySpaced(film, pictures, kRate, 0, 1);
    SoundColumns columns(pictures);
    SoundReader reader(
        video, 0,
        [&](std::size_t first, std::vector<SoundExtent> steps, std::vector<VoiceBand> voice) {
            columns.Put(first, steps, voice);
        },
        [&](const std::string& reason) { qFatal("the sound cannot be read: %s", reason.c_str()); });
    WaitUntil([&] { return columns.ReadCount() == pictures; }, 600000);
    const double read = Seconds(clock);
    const VoicedSeries voice(columns.VoiceLevels(), kSoundSteps, video->grid.Times());
    const double found = Seconds(clock);
    const auto synced = SyncToVoice(voice, lines, 2 / kRate);
    const double whole = Seconds(clock);
    // The film's sound is tones, not speech: where the lines go means nothing here, only how long it takes.
    std::printf(
        "sync of %zu lines to the AAC stereo track of 2 hours: ffmpeg %.2f s; sound read %.2f s, voice "
        "found %.2f s, file aligned and lines placed %.2f s%s; whole %.2f s, ratio %.2fx (goal: at most "
        "1.5x); voice track %.1f bytes a picture (goal: at most 4)\n",
        lines.size(), theirs, read, found - read, whole - found, synced ? "" : " (stopped)", whole,
        whole / theirs, static_cast<double>(columns.VoiceLevels().size()) / static_cast<double>(pictures));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const std::string film = folder.filePath("film.mkv").toStdString();
    std::printf("making a two-hour film...\n");
    std::fflush(stdout);
    if (!MakeFilm(folder, QString::fromStdString(film))) {
        std::printf("ffmpeg could not make the film\n");
        return 1;
    }
    const auto pictures = static_cast<std::size_t>(kPieces * kPieceMinutes * 60 * kRate);
    const QStringList chosen = application.arguments().mid(1);
    if (chosen.isEmpty() || chosen.contains("strip"))
        StripBenchmark(film);
    if (chosen.isEmpty() || chosen.contains("pass"))
        PassBenchmark(film, pictures);
    if (chosen.isEmpty() || chosen.contains("sync"))
        SyncBenchmark(film, pictures);
    return 0;
}
