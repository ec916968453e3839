#pragma once

#include "playback/MediaPlayer.h"
#include "playback/Videoform.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <memory>
#include <string>
#include <sys/resource.h>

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
inline std::unique_ptr<TFormVideo> OpenInWindow(const std::string& path) {
    auto window = std::make_unique<TFormVideo>([](const std::string&) {});
    window->resize(660, 460);
    window->show();
    (void)QTest::qWaitForWindowExposed(window.get());
    window->MediaPlayer1->SetFileName(path);
    window->MediaPlayer1->Open();
    return window;
}

} // namespace framequill::bench
