/*
 * Keeps the data module usable around one connection and supplies the lookups and deletions that
 * concern a person. AfterConnect creates the key allocator on the open connection, and NextKeys
 * hands out row keys from it or throws when there is none. The module registers itself as the
 * settings' machine store on construction and withdraws on destruction. Person deletion runs the
 * removal check first, then the owned-row statements in one transaction.
 */
#include "core/data/dmform.h"

#include "core/config/settings.h"

TDMForm* DMForm = nullptr;

TDMForm::TDMForm(QObject* owner) : TBaseDMForm(owner) { Settings::SetMachinesStore(this); }

TDMForm::~TDMForm() {
  // Another module may have registered itself since, so only this module's own registration is
  // withdrawn.
  if (Settings::MachinesStore() == this) {
    Settings::SetMachinesStore(nullptr);
  }
  keyCtrl_.reset();
  if (DMForm == this) {
    DMForm = nullptr;
  }
}

void TDMForm::AfterConnect(const QString& alias) {
  (void)alias;
  AsQELDBError([&] {
    keyCtrl_ = std::make_unique<CQelSKeyCtrl>(QELDatabase());
    // WHERE 1 = 0 fetches no rows but makes the engine resolve each table, so a database lacking
    // one of these four fails while connecting and not at first use.
    for (const char* table : {"ExercP", "ExercSS", "Cards", "TrProgs"}) {
      platform::DbQuery(QELDatabase())
          .run(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(QLatin1String(table)));
    }
  });
}

int TDMForm::NextKey(const QString& tableName) { return NextKeys(tableName, 1); }

int TDMForm::NextKeys(const QString& tableName, int count) {
  if (!keyCtrl_) {
    throw platform::DbError(
        QStringLiteral("No key for table '%1': the database is not connected.").arg(tableName));
  }
  const int key = keyCtrl_->GetNextKeys(tableName, count);
  // Zero or less marks a failed allocation; throwing here lets callers use the key unchecked. With
  // count 3 and a first key of 41, the caller owns 41, 42 and 43.
  if (key <= 0) {
    throw platform::DbError(
        QStringLiteral("No key for table '%1' could be allocated: %2").arg(tableName, keyCtrl_->LastError()));
  }
  return key;
}

bool TDMForm::LocateKey(const QString& value, const QString& table, const QString& keyFields) {
  return AsQELDBError([&] {
    const QSqlDatabase db = QELDatabase();
    // Names cannot be bound as parameters, so table and column are quoted into the text while the
    // value is bound.
    const QString quotedTable = platform::quotedTable(db, table);
    const QString quotedKey = platform::quotedColumn(db, table, keyFields);
    platform::DbQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :Value").arg(quotedTable, quotedKey))
        .bind(QStringLiteral("Value"), value)
        .exec();
    return query.next();
  });
}

void TDMForm::GetPersonFlags(DBNodesInfo::PersonNodeInfo& node) {
  platform::DbQuery card(QELDatabase());
  card.prepare(QStringLiteral("SELECT Cards.CardID FROM Cards, Persons WHERE Cards.PersonID = :PersonID AND "
                              "Persons.ID = Cards.PersonID"))
      .bind(QStringLiteral("PersonID"), node.PersonID)
      .exec();
  if (card.next()) {
    node.HasCard = true;
    const QString cardId = QString::number(card.integer(QStringLiteral("CardID")));
    card.finish();
    node.HasVisits = LocateKey(cardId, QStringLiteral("Visits"), QStringLiteral("CardID"));
  } else {
    // Visits are found through the CardID, so without a card both flags are cleared, whatever the
    // node held before.
    node.HasCard = false;
    node.HasVisits = false;
  }
  node.HasTrPrograms = LocateKey(node.PersonID, QStringLiteral("TrProgs"), QStringLiteral("PersonID"));
}

void TDMForm::DeletePersonOwnedRows(const QString& personId) {
  // The order matters: the exercise deletes find their programs through TrProgs, so they must run
  // before its rows go, or their subqueries would match nothing and the exercises would stay
  // behind.
  static const char* const statements[] = {
      "DELETE FROM ExercSS WHERE TrProgramID IN (SELECT ID FROM TrProgs WHERE PersonID = :PersonID)",
      "DELETE FROM ExercSM WHERE TrProgramID IN (SELECT ID FROM TrProgs WHERE PersonID = :PersonID)",
      "DELETE FROM TrProgs WHERE PersonID = :PersonID",
      "DELETE FROM Cards WHERE PersonID = :PersonID",
      "DELETE FROM CurTrPrs WHERE PersonID = :PersonID",
      "DELETE FROM Users WHERE ID = :PersonID",
  };
  for (const char* statement : statements) {
    platform::DbQuery query(QELDatabase());
    query.prepare(QLatin1String(statement)).bind(QStringLiteral("PersonID"), personId).exec();
  }
}

bool TDMForm::DeletePersonData(const QString& personId) {
  CheckPersonRemovable(personId);
  platform::Transaction transaction(QELDatabase());
  DeletePersonOwnedRows(personId);
  transaction.commit();
  return true;
}
