#pragma once

#include <QIcon>
#include <QList>

#include "core/data/findpersonflags.h"

class QTreeWidget;
class TDMForm;

// Item data of the Find Person list: the person ID of each row, and on the header item the Tag of
// each column (which text the column shows).
inline constexpr int kFindPersonIdRole = Qt::UserRole;
inline constexpr int kFindPersonColumnTagRole = Qt::UserRole;
// The image index of a row: 0 private card, 1 public card.
inline constexpr int kFindPersonImageRole = Qt::UserRole + 1;

// Refills the list from the data module's last person search. False with the list untouched when no
// search was made; false with an emptied list when the search found nothing; else true. With
// FP_FirstRowOfPerson only the first row of each person (its current program) is added. `images`
// (private card, public card) give the rows their icons when present.
bool FillFindPersonList(const TDMForm& dataModule, QTreeWidget& list, int flags,
                        const QList<QIcon>& images = {});
