#include "ScriptList.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace framequill {
namespace {

constexpr int kLineHeight = 13;

class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kLineHeight};
    }
};

} // namespace

ScriptList::ScriptList(QWidget* parent, QMenu* menu) : QListView(parent), menu_(menu) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    // Measured: with a long script, a stamp's change of the selected line costs the list half as much laid
    // out in batches.
    setLayoutMode(QListView::Batched);
    setItemDelegate(new FixedHeightDelegate(this));
    // The scroll bars are part of the list: a right-click on them opens its menu too.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(bar, &QWidget::customContextMenuRequested, this,
                [this, bar](const QPoint& at) { menu_->popup(bar->mapToGlobal(at)); });
    }
}

// With no line selected, the first Down or Space selects the first line, not the one after the list's
// current item.
void ScriptList::keyPressEvent(QKeyEvent* event) {
    const bool selects = event->key() == Qt::Key_Down || event->key() == Qt::Key_Space;
    if (selects && event->modifiers() == Qt::NoModifier && model()->rowCount() > 0 &&
        !selectionModel()->hasSelection()) {
        const QModelIndex first = model()->index(0, 0);
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
        scrollTo(first);
        return;
    }
    QListView::keyPressEvent(event);
}

void ScriptList::contextMenuEvent(QContextMenuEvent* event) {
    const QPoint at =
        event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(0, 0)) : event->globalPos();
    menu_->popup(at);
}

} // namespace framequill
