#pragma once

// Members with stored visits for the training-history tests: a group, a person with a card, and
// visits with their planned and performed exercises, written through the data module.

#include <QDate>
#include <QString>

#include <initializer_list>
#include <vector>

#include "core/card/exercises.h"
#include "core/data/dmform.h"
#include "core/data/membercard.h"

namespace testsupport {

// Stores the group (when new) and the person; with `withCard` also a private card. Returns the card
// as stored (CardID set), or an empty card without one.
MemberCard StoreHistoryMember(TDMForm& dm, const QString& personID, const QString& firstName,
                              const QString& lastName, bool withCard = true);

struct StrengthSet {
  int load = 0;
  int repetitions = 0;
  int heartRate = 0; // target when planned, maximum when performed
};

Qel_Training_Exercise PlannedStrength(const QString& name, int machine, int index,
                                      std::initializer_list<StrengthSet> sets);
Qel_Performed_Exercise PerformedStrength(const QString& name, int machine, int index,
                                         std::initializer_list<StrengthSet> sets);
Monark_Training_Exercise PlannedBike(const QString& name, int machine, int index,
                                     std::initializer_list<MonarkSet> sets);
Monark_Performed_Exercise PerformedBike(const QString& name, int machine, int index,
                                        std::initializer_list<Monark_Performed_Exercise_Set> sets);

// Stores a visit of the card with its exercises; logout 0 leaves it never logged out.
int StoreHistoryVisit(TDMForm& dm, MemberCard& card, platform::TDateTime login, platform::TDateTime logout,
                      std::vector<Qel_Training_Exercise> planned = {},
                      std::vector<Qel_Performed_Exercise> performed = {},
                      std::vector<Monark_Training_Exercise> bikes = {},
                      std::vector<Monark_Performed_Exercise> bikesDone = {});

// A year of training from `first`: two or three visits a week, some days twice, a few never logged
// out, three strength exercises whose loads grow over the year and a bike ride on some days.
// Returns the number of visits stored.
int StoreYearOfVisits(TDMForm& dm, MemberCard& card, const QDate& first);

} // namespace testsupport
