// One desk of the gym as a program of its own: connects through an alias and stores visits of one
// member with their exercises, as the visit record stores them, trying a store again when it fails.
// Prints "stored <visit>" for each stored visit and "failed <message>" for each failed attempt.
//
//   qeldb_test_desk <alias> <card> <person> <visits> <desk number>
#include <QApplication>
#include <QTextStream>

#include <cstdio>

#include "core/data/dmform.h"
#include "core/data/qeldberror.h"
#include "platform/db.h"
#include "support/history_visits.h"

namespace {

constexpr int kAttempts = 5;

using testsupport::PerformedBike;
using testsupport::PerformedStrength;
using testsupport::PlannedBike;
using testsupport::PlannedStrength;

bool storeVisit(TDMForm& dm, MemberCard& card, platform::TDateTime login, int visit, QTextStream& out) {
  VisitData data;
  data.Card = &card;
  data.PersonID = card.PersonID;
  data.Login = login;
  data.StartHour = card.StartHour;
  data.EndHour = card.EndHour;
  const int load = 20 + visit % 40;
  std::vector<Qel_Training_Exercise> planned{
      PlannedStrength("Leg press", 3, 0, {{load, 10, 120}, {load + 5, 8, 125}}),
      PlannedStrength("Chest press", 4, 1, {{load / 2, 12, 110}})};
  std::vector<Qel_Performed_Exercise> performed{
      PerformedStrength("Leg press", 3, 0, {{load, 10, 130}, {load + 5, 7, 140}}),
      PerformedStrength("Chest press", 4, 1, {{load / 2, 11, 120}})};
  std::vector<Monark_Training_Exercise> bikes{PlannedBike("Ride", 9, 2, {{2, 60, 5, 130}})};
  std::vector<Monark_Performed_Exercise> bikesDone{PerformedBike("Ride", 9, 2, {{2, 58, 5, 140, 132}})};
  bool visitStored = false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    try {
      if (!visitStored) {
        data.VisitID = -1;
        dm.SaveVisit(data, true);
        visitStored = true;
      }
      if (!dm.SaveVisitExercises(data.VisitID, card, bikes, bikesDone, planned, performed)) {
        throw platform::DbError(QStringLiteral("a bike exercise was not stored"));
      }
      data.Logout = login + 1.0 / 24;
      dm.SaveVisit(data, false);
      out << "stored " << data.VisitID << Qt::endl;
      return true;
    } catch (const platform::DbError& error) {
      out << "failed " << error.message().simplified() << Qt::endl;
    }
  }
  return false;
}

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTextStream out(stdout);
  if (argc != 6) {
    out << "usage: qeldb_test_desk <alias> <card> <person> <visits> <desk number>" << Qt::endl;
    return 2;
  }
  const QString alias = QString::fromLocal8Bit(argv[1]);
  MemberCard card;
  card.CardID = QString::fromLatin1(argv[2]).toInt();
  card.PersonID = QString::fromLocal8Bit(argv[3]);
  card.StartHour = 6;
  card.EndHour = 22;
  const int visits = QString::fromLatin1(argv[4]).toInt();
  const int desk = QString::fromLatin1(argv[5]).toInt();
  TDMForm dm;
  DMForm = &dm;
  try {
    dm.ConnectToAlias(alias);
  } catch (const QELDBError& error) {
    out << "failed " << error.Message.simplified() << Qt::endl;
    return 1;
  }
  bool allStored = true;
  for (int visit = 0; visit < visits; ++visit) {
    // Each desk's logins on days of their own.
    const platform::TDateTime login = 46000 + desk * 1000 + visit + 9.0 / 24;
    allStored = storeVisit(dm, card, login, visit, out) && allStored;
  }
  return allStored ? 0 : 1;
}
