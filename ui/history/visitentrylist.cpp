/*
 * Serves a flat list of text and visit ID pairs to the views attached to it, announcing each
 * replacement or removal so that they stay in step with the stored entries.
 */
#include "ui/history/visitentrylist.h"

void VisitEntryList::setEntries(Entries entries) {
  beginResetModel();
  entries_ = std::move(entries);
  endResetModel();
}

int VisitEntryList::rowCount(const QModelIndex& parent) const {
  // Entries have no children, so a valid parent has no rows.
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant VisitEntryList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= entries_.size() || index.column() != 0)
    return QVariant();
  const auto& [text, visitID] = entries_[index.row()];
  switch (role) {
  case Qt::DisplayRole:
  case Qt::EditRole:
    return text;
  case Qt::UserRole:
    return visitID;
  default:
    return QVariant();
  }
}

bool VisitEntryList::removeRows(int row, int count, const QModelIndex& parent) {
  if (parent.isValid() || row < 0 || count <= 0 || row + count > entries_.size())
    return false;
  // The last row is inclusive: removing 3 rows from row 2 announces 2 to 4.
  beginRemoveRows(parent, row, row + count - 1);
  entries_.remove(row, count);
  endRemoveRows();
  return true;
}
