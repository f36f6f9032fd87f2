#pragma once

#include <QString>

#include <vector>

#include "platform/datetime.h"
#include "support/db_fixture.h"

class QAbstractButton;
class QMdiArea;
class TStatisticsForm;
namespace platform {
class Report;
}

namespace statisticstest {

// A statistics window test on one engine: visits written straight into the tables, the machine map
// and the group list of the test, and windows that are freed after the test whatever it did.
class StatisticsFixture : public testsupport::DbFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  void addPerson(const QString& id, const QString& group, int cardID);
  // Finished visits of the card, one hour each, written in one transaction.
  void addVisits(int cardID, const std::vector<platform::TDateTime>& logins);
  // Performed strength sets of one exercise on the machine: (load, repetitions) per set.
  void addPerformedSets(int machineID, const std::vector<std::pair<int, int>>& sets);

  // A new window in an MDI area of the test, shown.
  TStatisticsForm& openWindow();
  // The MDI area the windows open in.
  static QMdiArea& area();

  int lastVisit_ = 0;
  int lastExercise_ = 0;
};

// Clicks the button on its indicator end, where check boxes and radio buttons take a click however
// wide their layout makes them.
void Click(QAbstractButton& button);

// Prints the report into a PDF file in the test's scratch folder and gives its path.
QString PrintToPdf(platform::Report& report, const QString& name);

} // namespace statisticstest
