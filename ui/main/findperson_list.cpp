/*
 * Turns the rows of the last person search into tree items, gathered in a list and added in one go
 * while repainting is off. The header item must already carry its column tags, because they choose
 * the text of each cell.
 */
#include "ui/main/findperson_list.h"

#include <QTreeWidget>

#include "core/data/dmform.h"

bool FillFindPersonList(const TDMForm& dataModule, QTreeWidget& list, int flags, const QList<QIcon>& images) {
  const FoundPersons* rows = dataModule.FoundPersonsResult();
  if (!rows)
    return false;

  list.setUpdatesEnabled(false);
  list.clear();
  const QTreeWidgetItem* header = list.headerItem();
  QList<QTreeWidgetItem*> items;
  QString previousPersonID;
  for (const FoundPersonRow& row : *rows) {
    // Only the row added last is compared, so a person's rows must be adjacent: IDs A, A, B, A
    // give A, B, A.
    if ((flags & FP_FirstRowOfPerson) && !items.isEmpty() && previousPersonID == row.Person_ID)
      continue;
    auto* item = new QTreeWidgetItem();
    for (int column = 1; column < list.columnCount(); ++column) {
      const int tag = header->data(column, kFindPersonColumnTagRole).toInt();
      item->setText(column, FindPersonColumnText(row, tag));
    }
    const int image = row.Card_Type == QLatin1String("0") ? 0 : 1;
    item->setData(0, kFindPersonImageRole, image);
    if (image < images.size())
      item->setIcon(0, images[image]);
    item->setData(0, kFindPersonIdRole, row.Person_ID);
    previousPersonID = row.Person_ID;
    items.append(item);
  }
  list.addTopLevelItems(items);
  list.setUpdatesEnabled(true);
  return !items.isEmpty();
}
