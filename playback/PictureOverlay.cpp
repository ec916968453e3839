/*
 * Shows a picture the program drew in a native window raised over mpv's. It sits at the display's
 * top left at the picture's own size until Withdraw hides it and frees the image.
 */
#include "playback/PictureOverlay.h"

#include <QPainter>

namespace framequill {

PictureOverlay::PictureOverlay(QWidget* display) : QWidget(display) {
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Every pixel is painted: nothing of the window behind needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void PictureOverlay::ShowPicture(QImage picture) {
    picture_ = std::move(picture);
    // Device-independent size, so that one image pixel covers one screen pixel.
    setGeometry(QRect(QPoint(0, 0), picture_.deviceIndependentSize().toSize()));
    if (!isVisible()) {
        show();
        raise();
    }
    // repaint draws before returning, where update would wait for the event loop.
    repaint();
}

void PictureOverlay::Withdraw() {
    hide();
    picture_ = QImage();
}

void PictureOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

} // namespace framequill
