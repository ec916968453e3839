#pragma once

#include "cuts/VideoCuts.h"
#include "playback/MediaPlayer.h"
#include "playback/Videoform.h"
#include "sound/VideoSound.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace framequill::bench {

// Runs ffmpeg quietly, overwriting its output.
inline bool Ffmpeg(const QStringList& arguments) {
    return QProcess::execute("ffmpeg", QStringList{"-loglevel", "error", "-y"} + arguments) == 0;
}

inline double Seconds(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

inline double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waits in the event loop until `done` holds or the time is up, looking every few milliseconds: the
// loop sleeps meanwhile, so that it takes no processor from what is measured.
template <typename Done> void WaitUntil(Done done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds)
        QTest::qWait(5);
}

// A video window of its own, shown, with the file open in its player.
// A film as an open finds it, for a reader alone: its pictures evenly spaced at a rate, counted from 0.
inline std::shared_ptr<const OpenedVideo> EvenlySpaced(const std::string& path, std::size_t pictures,
                                                       double rate, int videoStream,
                                                       std::optional<int> soundStream) {
    std::vector<double> seconds(pictures);
    for (std::size_t picture = 0; picture < pictures; ++picture)
        seconds[picture] = static_cast<double>(picture) / rate;
    return std::make_shared<const OpenedVideo>(OpenedVideo{.file = *FileIdentity::Of(path),
                                                           .grid = FrameGrid(std::move(seconds), rate),
                                                           .soundStream = soundStream,
                                                           .videoStream = videoStream});
}

inline std::unique_ptr<TFormVideo> OpenInWindow(const std::string& path) {
    auto window = std::make_unique<TFormVideo>([](const std::string&) {});
    window->resize(660, 460);
    window->show();
    (void)QTest::qWaitForWindowExposed(window.get());
    window->MediaPlayer1->SetFileName(path);
    window->MediaPlayer1->Open();
    // The open starts reading the sound and the cuts; each benchmark starts the reading it measures.
    window->Sound1->Show(nullptr, 0);
    window->Cuts1->Show(nullptr, 0);
    return window;
}

} // namespace framequill::bench
