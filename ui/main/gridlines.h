#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

// Draws each cell as the item view would and a thin line along its right and bottom edge, so a
// list in report view shows grid lines as a table does.
class GridLinesDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Gives the view grid lines (the delegate belongs to the view).
void ShowGridLines(QAbstractItemView& view);
