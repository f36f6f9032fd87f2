#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The rules of the Find Person window as plain values: which flags its filter panel asks for,
// its designed columns, and how two result rows compare.

// What the filter panel says.
struct FindPersonFilter {
  bool CurrentProgramOnly = false; // "Show Only Current Training Program"
  bool SupervisedPersons = false;
  bool CardExpires = false;
  int CardExpiresInDays = 7;
  bool ProgramToBeUpdated = false;
  bool VisitsSinceLastLogin = false;
  bool CaseSensitive = false;
  bool BeginsWith = false; // "Begins with the above"; otherwise "Contains the above"
};

// The flag word of the search (FindPersonFlags bits).
int FindPersonFlagsOf(const FindPersonFilter& filter);
// The days the search gets: the spin's value with the card condition, else -1.
int FindPersonDaysOf(const FindPersonFilter& filter);

// The saved look of one list column, by Tag.
struct ColumnDefinition {
  Qt::Alignment Alignment = Qt::AlignLeft;
  bool AutoSize = false;
  QString Caption;
  QString DisplayName;
  int ImageIndex = -1;
  int Index = 0;
  int MaxWidth = 0;
  int Tag = 0;
  int Width = 0;
  int MinWidth = 0;
};

// The eleven designed columns, icon column first.
const std::vector<ColumnDefinition>& DesignedFindPersonColumns();

// Sort order of the result list. Column 0 (the card icon) is never the sort column.
struct FindPersonSort {
  int Column = 1;
  bool Descending = false;

  // A header click: the sort column flips its direction, another column sorts ascending.
  // Column 0 changes nothing; answers whether the order changed.
  bool Click(int column);
};

// Whether row a goes before row b: the texts of the sort column compared without regard to
// letter case, the captions (always empty) when they are equal. `texts` hold every column's
// text, index 0 the caption.
bool FindPersonRowLess(const QStringList& a, const QStringList& b, const FindPersonSort& sort);
