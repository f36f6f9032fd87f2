/*
 * Fills a test database with members, cards, visits and performed sets, and opens the statistics
 * window in an MDI area that owns it. SetUp saves the global machine map and makes the area;
 * TearDown undoes both and clears the modal script and the group source, so no test leaks into the
 * next. A person has to be added before visits on their card.
 */
#include "statistics_support.h"

#include <QAbstractButton>
#include <QDir>
#include <QMdiArea>
#include <QPointer>
#include <QPrinter>
#include <QTest>

#include <map>
#include <memory>

#include "core/config/machinesingym.h"
#include "platform/report_paint.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "ui/history/statistics_frm.h"
#include "ui/history/statistics_groups.h"
#include "ui/reports/modalrunner.h"

namespace statisticstest {

namespace {

std::map<int, MachinesInGym::Machine> g_savedMachines;
std::unique_ptr<QMdiArea> g_area;

} // namespace

void StatisticsFixture::SetUp() {
  DbFixture::SetUp();
  testsupport::PinLook();
  g_savedMachines = MachineMap;
  g_area = std::make_unique<QMdiArea>();
  g_area->resize(800, 620);
}

void StatisticsFixture::TearDown() {
  SetModalScript({});
  SetStatisticsGroupSource({});
  // This comes before DbFixture::TearDown, so that no window outlives the database it reads.
  g_area.reset(); // frees the windows in it
  MachineMap = g_savedMachines;
  DbFixture::TearDown();
}

void StatisticsFixture::addPerson(const QString& id, const QString& group, int cardID) {
  exec("INSERT INTO Persons (ID, GroupID, FirstName, LastName) VALUES (:id, :g, 'F', 'L')",
       {{":id", id}, {":g", group}});
  exec("INSERT INTO Cards (CardID, PersonID, CardType) VALUES (:c, :id, '0')", {{":c", cardID}, {":id", id}});
}

void StatisticsFixture::addVisits(int cardID, const std::vector<platform::TDateTime>& logins) {
  // One transaction holds all the rows, so a year of visits is not committed row by row. The visit
  // numbers go on counting across calls, and each logout is one hour after its login.
  platform::Transaction transaction(db());
  platform::DbQuery query(db());
  query.prepare(
      QStringLiteral("INSERT INTO Visits (VisitID, CardID, Login, Logout) VALUES (:v, :c, :in, :out)"));
  for (const platform::TDateTime login : logins) {
    query.bind(QStringLiteral(":v"), ++lastVisit_)
        .bind(QStringLiteral(":c"), cardID)
        .bind(QStringLiteral(":in"), platform::toSqlDate(login))
        .bind(QStringLiteral(":out"), platform::toSqlDate(login + platform::EncodeTime(1, 0, 0)))
        .exec();
  }
  transaction.commit();
}

void StatisticsFixture::addPerformedSets(int machineID, const std::vector<std::pair<int, int>>& sets) {
  const int exercise = ++lastExercise_;
  exec("INSERT INTO ExercP VALUES (:e, 1, :m, 'A', :n, 0)",
       {{":e", exercise}, {":m", machineID}, {":n", int(sets.size())}});
  int index = 0;
  for (const auto& [load, reps] : sets) {
    exec("INSERT INTO ExercPSets VALUES (:e, :i, :l, :r, 1, 1, '00:10')",
         {{":e", exercise}, {":i", index++}, {":l", load}, {":r", reps}});
  }
}

TStatisticsForm& StatisticsFixture::openWindow() {
  // Made without a parent; addSubWindow hands it to the area.
  auto* form = new TStatisticsForm(nullptr);
  g_area->addSubWindow(form);
  g_area->show();
  form->show();
  return *form;
}

QMdiArea& StatisticsFixture::area() { return *g_area; }

void Click(QAbstractButton& button) {
  // Clicks near the left edge, where the indicator is: a check box or radio button wider than its
  // caption ignores a click in the empty room beside it.
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(6, button.height() / 2));
}

QString PrintToPdf(platform::Report& report, const QString& name) {
  const QString path = QDir(testsupport::folders().scratch).filePath(name + QStringLiteral(".pdf"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  EXPECT_TRUE(platform::printReport(report, printer));
  return path;
}

} // namespace statisticstest
