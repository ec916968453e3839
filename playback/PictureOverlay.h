#pragma once

#include <QImage>
#include <QWidget>

namespace framequill {

// A picture the program drew itself, shown in place of mpv's over the window mpv draws into, until mpv
// shows the same picture. A native window of its own, so that it lies above mpv's; clicks go through it
// to the display, as they go through mpv's window.
class PictureOverlay : public QWidget {
    Q_OBJECT
public:
    explicit PictureOverlay(QWidget* display);

    // Shows the picture at once, drawn before this returns, one of its pixels to each of the screen's.
    void ShowPicture(QImage picture);
    void Withdraw();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

} // namespace framequill
