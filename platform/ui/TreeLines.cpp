#include "platform/ui/TreeLines.h"

#include <QAbstractItemModel>
#include <QPainter>
#include <QPen>
#include <QTreeView>

namespace platform::ui {

namespace {

bool HasNextSibling(const QModelIndex& index) {
    return index.row() + 1 < index.model()->rowCount(index.parent());
}

}  // namespace

void DrawTreeLines(QPainter* painter, const QTreeView* view, const QRect& rect, const QModelIndex& index) {
    const int indent = view->indentation();
    if (indent <= 0 || !index.isValid()) return;
    const bool topLevel = !index.parent().isValid();
    if (topLevel && !view->rootIsDecorated()) return;
    painter->save();
    QPen pen(view->palette().color(QPalette::Dark));
    pen.setStyle(Qt::DotLine);
    pen.setWidth(1);
    painter->setPen(pen);
    painter->setRenderHint(QPainter::Antialiasing, false);

    const int top = rect.top();
    const int bottom = rect.bottom();
    const int middle = top + rect.height() / 2;
    // The row's own column is the rightmost of the branch area.
    int left = rect.right() + 1 - indent;
    const int centre = left + indent / 2;
    // A row with children has its expand indicator at the centre: the lines stop short of it.
    const int gap = index.model()->hasChildren(index) ? 5 : 0;
    const bool first = topLevel && index.row() == 0;
    if (!first) painter->drawLine(centre, top, centre, middle - gap);
    if (HasNextSibling(index)) painter->drawLine(centre, middle + gap, centre, bottom);
    painter->drawLine(centre + gap, middle, left + indent - 1, middle);

    // The lines of the ancestors that have siblings below pass through this row.
    for (QModelIndex ancestor = index.parent(); ancestor.isValid(); ancestor = ancestor.parent()) {
        if (!ancestor.parent().isValid() && !view->rootIsDecorated()) break;
        left -= indent;
        if (HasNextSibling(ancestor)) painter->drawLine(left + indent / 2, top, left + indent / 2, bottom);
    }
    painter->restore();
}

}  // namespace platform::ui
