/*
 * Paints the normal cell first and the lines over it, so a selection background cannot cover them.
 */
#include "ui/main/gridlines.h"

#include <QAbstractItemView>
#include <QPainter>

void GridLinesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  // Later cells may use the same painter, so the pen is put back afterwards.
  painter->save();
  painter->setPen(option.palette.color(QPalette::Mid));
  const QRect cell = option.rect;
  painter->drawLine(cell.topRight(), cell.bottomRight());
  painter->drawLine(cell.bottomLeft(), cell.bottomRight());
  painter->restore();
}

// setItemDelegate takes no ownership; the parent frees the delegate.
void ShowGridLines(QAbstractItemView& view) { view.setItemDelegate(new GridLinesDelegate(&view)); }
