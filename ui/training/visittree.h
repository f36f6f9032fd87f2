#pragma once

#include "core/training/visits.h"

// The visits' view of the tree of groups and persons: every call finds the person's node again
// by ID in the tree of the run (none while no tree exists), so no node is kept across a person's
// life.
class TreeVisitPersons : public VisitPersonTree {
public:
  std::optional<QString> PersonText(const QString& personID) override;
  void NoteVisit(const QString& personID) override;
  void SelectPerson(const QString& personID) override;
};
