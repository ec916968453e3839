/*
 * Draws seven equal buttons in one widget and finds mouse positions in the same rectangles it
 * paints. It keeps its own focus index, so the arrow keys move among the buttons. A mouse press
 * only arms a button: Pressed is emitted on release over that same button if it is still enabled,
 * while Space emits at once for the focused one. Every button starts greyed and changes only
 * through SetButtonEnabled.
 */
#include "playback/ButtonBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QToolTip>

namespace framequill {

ButtonBar::ButtonBar(QWidget* parent) : QWidget(parent) {
    // StrongFocus lets both Tab and clicks give focus, which the arrow keys and Space need.
    // WA_Hover repaints on enter and leave so the style can highlight.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void ButtonBar::SetButtonEnabled(MPBtnType button, bool enabled) {
    // A button out of range is ignored, and an unchanged state causes no repaint.
    if (Index(button) >= enabled_.size() || enabled_[Index(button)] == enabled)
        return;
    enabled_[Index(button)] = enabled;
    update();
}

QRect ButtonBar::ButtonRect(MPBtnType button) const {
    const int index = static_cast<int>(Index(button));
    // Integer division spreads the remainder: width 100 gives edges 0, 14, 28, 42, 57, 71, 85,
    // 100, with no gaps, and the last edge is the full width.
    const int left = index * width() / kButtonCount;
    const int right = (index + 1) * width() / kButtonCount;
    return {left, 0, right - left, height()};
}

int ButtonBar::ButtonAt(QPoint point) const {
    // Returns -1 for a point outside every button, such as one past the widget's edge.
    for (int i = 0; i < kButtonCount; ++i)
        if (ButtonRect(static_cast<MPBtnType>(i)).contains(point))
            return i;
    return -1;
}

bool ButtonBar::event(QEvent* event) {
    // Only tool-tip events are handled here. Returning true keeps the base class from showing a
    // tip of its own, and the rectangle given to showText hides the tip once the pointer leaves
    // that button.
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const int at = ButtonAt(help->pos());
    if (at < 0 || toolTips_[static_cast<std::size_t>(at)].isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), toolTips_[static_cast<std::size_t>(at)], this,
                           ButtonRect(static_cast<MPBtnType>(at)));
    return true;
}

void ButtonBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < kButtonCount; ++i) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = ButtonRect(static_cast<MPBtnType>(i));
        option.state = QStyle::State_Raised;
        // Leaving out State_Enabled makes the style draw the button greyed.
        if (enabled_[static_cast<std::size_t>(i)])
            option.state |= QStyle::State_Enabled;
        if (i == pressed_)
            option.state |= QStyle::State_Sunken;
        if (hasFocus() && i == focused_)
            option.state |= QStyle::State_HasFocus;
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
        // The focus frame is drawn 3 pixels inside the bevel, and only while the widget has focus.
        if (hasFocus() && i == focused_) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = option.rect.adjusted(3, 3, -3, -3);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
        PaintGlyph(painter, option.rect, i, enabled_[static_cast<std::size_t>(i)]);
    }
}

// Small pictures in the manner of a tape deck's keys.
void ButtonBar::PaintGlyph(QPainter& painter, QRect area, int button, bool enabled) const {
    const QColor colour = enabled ? palette().color(QPalette::ButtonText)
                                  : palette().color(QPalette::Disabled, QPalette::ButtonText);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // Glyphs are drawn in fixed pixel sizes, 8 pixels tall around the centre, whatever the
    // button's size.
    const QPointF c = QRectF(area).center();
    // The triangle's point lies 6 pixels from x in the given direction, so a direction of -1
    // points left.
    auto triangle = [&](double x, double direction) {
        QPainterPath path;
        path.moveTo(x, c.y() - 4);
        path.lineTo(x + 6 * direction, c.y());
        path.lineTo(x, c.y() + 4);
        path.closeSubpath();
        painter.drawPath(path);
    };
    auto bar = [&](double x) {
        painter.drawRect(QRectF(x, c.y() - 4, 2, 8));
    };
    switch (static_cast<MPBtnType>(button)) {
    case MPBtnType::btPlay:
        triangle(c.x() - 3, 1);
        break;
    case MPBtnType::btPause:
        bar(c.x() - 3);
        bar(c.x() + 1);
        break;
    case MPBtnType::btStop:
        painter.drawRect(QRectF(c.x() - 4, c.y() - 4, 8, 8));
        break;
    case MPBtnType::btNext:
        triangle(c.x() - 4, 1);
        bar(c.x() + 2);
        break;
    case MPBtnType::btPrev:
        bar(c.x() - 4);
        // The triangle runs from c.x + 4 left to c.x - 2, meeting the bar that spans c.x - 4 to
        // c.x - 2.
        triangle(c.x() + 4, -1);
        break;
    case MPBtnType::btStep:
        triangle(c.x() - 6, 1);
        triangle(c.x(), 1);
        break;
    case MPBtnType::btBack:
        triangle(c.x(), -1);
        triangle(c.x() + 6, -1);
        break;
    // Any other value draws no glyph.
    default:
        break;
    }
    painter.restore();
}

void ButtonBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const int at = ButtonAt(event->position().toPoint());
    // A greyed button takes no press and no focus from the mouse.
    if (at >= 0 && enabled_[static_cast<std::size_t>(at)]) {
        pressed_ = at;
        // The keyboard goes on from the button last pressed, as with separate buttons.
        focused_ = at;
        setFocus(Qt::MouseFocusReason);
        update();
    }
}

void ButtonBar::mouseReleaseEvent(QMouseEvent* event) {
    // A release with nothing armed is ignored, for example after a press on a greyed button.
    if (event->button() != Qt::LeftButton || pressed_ < 0)
        return;
    const int was = pressed_;
    pressed_ = -1;
    update();
    // Releasing over another button, or over one greyed in the meantime, emits nothing, so
    // dragging off cancels the press.
    if (ButtonAt(event->position().toPoint()) == was && enabled_[static_cast<std::size_t>(was)])
        emit Pressed(static_cast<MPBtnType>(was), false);
}

void ButtonBar::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        // The focus stops at the ends and does not wrap.
        focused_ = std::max(0, focused_ - 1);
        update();
        break;
    case Qt::Key_Right:
        focused_ = std::min(kButtonCount - 1, focused_ + 1);
        update();
        break;
    case Qt::Key_Space:
        // Every shown button may be pressed from the keyboard, greyed or not.
        emit Pressed(static_cast<MPBtnType>(focused_), true);
        break;
    default:
        // Other keys go to the base class, so Tab still moves focus out of the bar.
        QWidget::keyPressEvent(event);
    }
}

void ButtonBar::focusInEvent(QFocusEvent* event) {
    // The repaint shows or hides the focus frame, since paintEvent checks hasFocus.
    QWidget::focusInEvent(event);
    update();
}

void ButtonBar::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

} // namespace framequill
