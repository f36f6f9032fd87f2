/*
 * Translates the filter choices into search arguments, supplies the designed columns and orders
 * result rows, all on plain values without a widget. Click keeps the sort column and direction,
 * and FindPersonRowLess reads both when it compares two rows.
 */
#include "ui/main/findpersoncolumns.h"

#include "core/data/findpersonflags.h"

int FindPersonFlagsOf(const FindPersonFilter& f) {
  int flags = 0;
  if (f.CurrentProgramOnly) {
    flags |= FP_FirstRowOfPerson;
  }
  if (f.SupervisedPersons) {
    flags |= FP_SupervisedByUser;
  }
  if (f.CardExpires) {
    flags |= FP_CardExpiresWithin;
  }
  if (f.ProgramToBeUpdated) {
    flags |= FP_ProgramUpdateDue;
  }
  if (f.VisitsSinceLastLogin) {
    flags |= FP_VisitedSinceLogin;
  }
  if (f.CaseSensitive) {
    flags |= FP_CaseSensitive;
  }
  if (f.BeginsWith) {
    flags |= FP_NameBeginsValue;
  }
  return flags;
}

int FindPersonDaysOf(const FindPersonFilter& f) { return f.CardExpires ? f.CardExpiresInDays : -1; }

const std::vector<ColumnDefinition>& DesignedFindPersonColumns() {
  // The lambda runs on the first call only; later calls return the same vector, so callers may
  // keep the reference.
  static const std::vector<ColumnDefinition> columns = [] {
    const struct {
      const char* caption;
      int tag;
      int minWidth;
      int width;
    } designed[] = {
        {"", 0, 0, 20},
        {"Person Name", FPC_Name, 100, 200},
        {"Phone Number", FPC_Phone, 70, 120},
        {"E-mail Address", FPC_Email, 70, 170},
        {"Group Name", FPC_Group, 50, 120},
        {"Card Expires", FPC_CardExpires, 60, 100},
        {"Member Comments", FPC_MemberComments, 90, 120},
        {"Tr. Prog. Name", FPC_ProgramName, 50, 100},
        {"Tr. Prog. Update To", FPC_ProgramUpdateTo, 50, 100},
        {"Tr. Prog. Last Updated", FPC_ProgramLastUpdated, 60, 100},
        {"Tr. Prog. Comments", FPC_ProgramComments, 90, 120},
    };
    std::vector<ColumnDefinition> list;
    int index = 0;
    for (const auto& d : designed) {
      ColumnDefinition column;
      column.Caption = QString::fromLatin1(d.caption);
      column.DisplayName = column.Caption;
      // Index follows the order of the table, from 0 for the icon column to 10 for the program
      // comments.
      column.Index = index++;
      column.Tag = d.tag;
      column.Width = d.width;
      column.MinWidth = d.minWidth;
      list.push_back(column);
    }
    return list;
  }();
  return columns;
}

bool FindPersonSort::Click(int column) {
  // From the default order, Click(1) gives column 1 descending and Click(3) then gives column 3
  // ascending.
  if (column <= 0) {
    return false;
  }
  if (column == Column) {
    Descending = !Descending;
  } else {
    Column = column;
    Descending = false;
  }
  return true;
}

bool FindPersonRowLess(const QStringList& a, const QStringList& b, const FindPersonSort& sort) {
  // Descending swaps the operands instead of negating the result, so equal rows still answer false
  // both ways, which sorting algorithms require.
  const QStringList& first = sort.Descending ? b : a;
  const QStringList& second = sort.Descending ? a : b;
  // value() gives an empty text for an index past the end, so a short row sorts first when
  // ascending.
  const int byColumn = first.value(sort.Column).compare(second.value(sort.Column), Qt::CaseInsensitive);
  if (byColumn != 0) {
    return byColumn < 0;
  }
  return first.value(0).compare(second.value(0), Qt::CaseInsensitive) < 0;
}
