// The dotted lines of a tree view that shows its hierarchy with lines: from
// every row to its parent's line, and down along the parent's line to the next
// sibling. The view's own expand indicator stays; the lines leave its place free.
#pragma once

class QPainter;
class QRect;
class QModelIndex;
class QTreeView;

namespace platform::ui {

// Draws the lines of the row of index into its branch area rect (the rectangle
// QTreeView::drawBranches gets).
void DrawTreeLines(QPainter* painter, const QTreeView* view, const QRect& rect, const QModelIndex& index);

}  // namespace platform::ui
