// One desk of the gym as a program of its own: connects through an alias and stores visits of one
// member with their exercises, as the visit record stores them, trying a store again when it fails.
// Prints "stored <visit>" for each stored visit and "failed <message>" for each failed attempt.
//
//   qeldb_test_desk <alias> <card> <person> <visits> <desk number> [<machines> [<store attempts>]]
//
// <machines>: the strength machines of the member's card in the card's order, separated by commas
// (one exercise of two sets on each); without it a leg press and a chest press. <store attempts>:
// how many times the data module runs a visit's store while other desks' changes make the server
// give it up (its own setting when not given).
#include <QApplication>
#include <QTextStream>

#include <cstddef>
#include <cstdio>
#include <vector>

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

bool storeVisit(TDMForm& dm, MemberCard& card, platform::TDateTime login, int visit,
                const std::vector<int>& machines, QTextStream& out) {
  VisitData data;
  data.Card = &card;
  data.PersonID = card.PersonID;
  data.Login = login;
  data.StartHour = card.StartHour;
  data.EndHour = card.EndHour;
  const int load = 20 + visit % 40;
  std::vector<Qel_Training_Exercise> planned;
  std::vector<Qel_Performed_Exercise> performed;
  if (machines.empty()) {
    planned = {PlannedStrength("Leg press", 3, 0, {{load, 10, 120}, {load + 5, 8, 125}}),
               PlannedStrength("Chest press", 4, 1, {{load / 2, 12, 110}})};
    performed = {PerformedStrength("Leg press", 3, 0, {{load, 10, 130}, {load + 5, 7, 140}}),
                 PerformedStrength("Chest press", 4, 1, {{load / 2, 11, 120}})};
  }
  for (std::size_t i = 0; i < machines.size(); ++i) {
    const QString name = QStringLiteral("Machine %1").arg(machines[i]);
    const int index = static_cast<int>(i);
    planned.push_back(PlannedStrength(name, machines[i], index, {{load, 10, 120}, {load + 5, 8, 125}}));
    performed.push_back(PerformedStrength(name, machines[i], index, {{load, 10, 130}, {load + 5, 7, 140}}));
  }
  std::vector<Monark_Training_Exercise> bikes{
      PlannedBike("Ride", 9, static_cast<int>(planned.size()), {{2, 60, 5, 130}})};
  std::vector<Monark_Performed_Exercise> bikesDone{
      PerformedBike("Ride", 9, static_cast<int>(performed.size()), {{2, 58, 5, 140, 132}})};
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
  if (argc < 6 || argc > 8) {
    out << "usage: qeldb_test_desk <alias> <card> <person> <visits> <desk number> [<machines> [<store "
           "attempts>]]"
        << Qt::endl;
    return 2;
  }
  std::vector<int> machines;
  if (argc > 6) {
    for (const QString& machine : QString::fromLatin1(argv[6]).split(u',', Qt::SkipEmptyParts))
      machines.push_back(machine.toInt());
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
  if (argc > 7)
    dm.SetConflictAttempts(QString::fromLatin1(argv[7]).toInt());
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
    allStored = storeVisit(dm, card, login, visit, machines, out) && allStored;
  }
  return allStored ? 0 : 1;
}
