#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <utility>

// The visits' entries of a list box ("Id <visit> : <login>", the visit ID as the item data under
// Qt::UserRole), held once for every box that offers the same visits: a long history's boxes need no
// item object per entry, and two boxes showing the same visits share one list.
class VisitEntryList : public QAbstractListModel {
public:
  using Entries = QList<std::pair<QString, int>>;
  using QAbstractListModel::QAbstractListModel;

  // Replaces the entries; the boxes showing the list take its first entry as their current one.
  void setEntries(Entries entries);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // A box's clear() removes the entries from every box that shows the list.
  bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

private:
  Entries entries_;
};
