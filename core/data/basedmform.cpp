/*
 * Opens the database behind an alias and runs the SQL for groups and persons. ConnectToAlias reads
 * the connection settings, opens the database, probes the tables it needs and then calls
 * AfterConnect; a failure in the later steps disconnects again. The inserts expect an ID chosen
 * beforehand, which NewID supplies, and most changes end with DataChanged so that dependants can
 * follow. Removing a person first asks the tables listed in testref whether they still refer to
 * that person. TTreeQuery stands apart: it reads all groups with their persons into memory and
 * hands them out row by row.
 */
#include "core/data/basedmform.h"

#include "core/config/registryprefs.h"
#include "core/config/strtable.h"
#include "platform/messagebox.h"

#include <QRandomGenerator>

namespace {

// Eight letters out of 26 give 26^8, about 209 billion IDs, so a clash is rare; NewID still checks
// for one.
constexpr int kIdLength = 8;

QString RandomId() {
  QString id;
  id.reserve(kIdLength);
  for (int i = 0; i < kIdLength; ++i) {
    // bounded(26) gives 0 to 25, so 0 becomes 'A' and 25 becomes 'Z'.
    id += QChar(u'A' + QRandomGenerator::system()->bounded(26));
  }
  return id;
}

} // namespace

// --- TTreeQuery ------------------------------------------------------------

namespace {

// The tree query's columns, by their place in its SELECT.
enum TreeColumn {
  // The order must match the SELECT in TTreeQuery::Open, because Next picks the fields by these
  // positions. TreeColumns comes last and so equals the number of columns, 5.
  GroupIdColumn,
  GroupNameColumn,
  PersonIdColumn,
  LastNameColumn,
  FirstNameColumn,
  TreeColumns
};

} // namespace

// The outer join starts from Groups, so a group without persons still gives one row, with no
// person in it.
void TTreeQuery::Open() {
  // Drops the rows of an earlier run first. As active_ is set only after reading, an exception in
  // between leaves the query closed.
  Close();
  // Ordered by group, since neither engine promises to keep an outer join grouped. The tree takes every
  // row, so they are read at once.
  rows_ = platform::readTextRows(
      platform::database(),
      QStringLiteral("SELECT Groups.ID as GroupID, Groups.Name as GroupName, Persons.ID as PersonID, "
                     "Persons.LastName, Persons.FirstName FROM Groups LEFT OUTER JOIN Persons ON "
                     "(Groups.ID = Persons.GroupID) ORDER BY Groups.ID"),
      TreeColumns);
  active_ = true;
}

bool TTreeQuery::Next() {
  // At the end the current row is emptied, so a caller does not go on seeing the last person.
  if (!active_ || next_ >= rows_.size()) {
    row_ = {};
    return false;
  }
  // The texts are moved out of rows_, so a row can be handed out once only; going through the tree
  // again takes another Open().
  QStringList& columns = rows_[next_++];
  row_.GroupID = std::move(columns[GroupIdColumn]);
  row_.GroupName = std::move(columns[GroupNameColumn]);
  row_.PersonID = std::move(columns[PersonIdColumn]);
  row_.LastName = std::move(columns[LastNameColumn]);
  row_.FirstName = std::move(columns[FirstNameColumn]);
  return true;
}

// Also brings next_ back to the first row and can be called on a query that is already closed.
void TTreeQuery::Close() {
  rows_.clear();
  next_ = 0;
  active_ = false;
  row_ = {};
}

// --- TBaseDMForm -----------------------------------------------------------

TBaseDMForm::TBaseDMForm(QObject* owner) : QObject(owner), idSource_(RandomId) {}

// An empty source brings RandomId back, so that NewID has a function to call.
void TBaseDMForm::SetIdSource(IdSource source) {
  idSource_ = source ? std::move(source) : IdSource(RandomId);
}

// Does not go through Disconnect: the derived part is already destroyed here, so a virtual call
// could no longer reach an override in it. The query is closed before the database it works on.
TBaseDMForm::~TBaseDMForm() {
  BaseQuery.Close();
  platform::closeDatabase();
}

QSqlDatabase TBaseDMForm::QELDatabase() const { return platform::database(); }

void TBaseDMForm::ConnectToAlias(const QString& alias) {
  // A failure is shown but does not stop the connection attempt, which goes on with the user and
  // password the globals hold.
  if (!DBTools::ReadConnectionSettings()) {
    platform::ShowMessage(LoadStr(10013), platform::MsgIcon::None, platform::MbOk, platform::MbOk);
  }
  const QString user = g_DBUser;
  const QString password = g_DBPassword;

  // The old connection ends before the alias is looked up, so a failed attempt leaves no
  // connection rather than the previous one.
  Disconnect();
  try {
    const std::optional<platform::DbAlias> settings = platform::readAlias(alias);
    if (!settings) {
      // Thrown as a DbError inside the try, so an unknown alias gets the same introduction and
      // alias name in its message as a database that fails to open.
      throw platform::DbError(
          QStringLiteral("No alias of that name with a known driver in %1.").arg(platform::aliasFilePath()));
    }
    platform::openDatabase(*settings, user, password);
  } catch (const platform::DbError& error) {
    throw QELDBError(LoadStr(10014) + alias + u'\n' + error.message());
  }

  // A database that fails the checks is not left connected: nothing may be stored in it.
  try {
    // The condition 1 = 0 matches no row, but the engine still has to find the table and allow
    // reading it. This tests all three tables without fetching data; testref is among them because
    // CheckPersonRemovable depends on it.
    for (const char* table : {"Groups", "Persons", "testref"}) {
      platform::DbQuery(QELDatabase())
          .run(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(QLatin1String(table)));
    }
  } catch (const platform::DbError& error) {
    Disconnect();
    throw QELDBError(error.message() + QStringLiteral("\nAlias: ") + alias + u'\n' + LoadStr(6203));
  }

  try {
    // Runs last, when the tables are known to be there. Whatever it throws is passed on unchanged
    // after the connection is closed.
    AfterConnect(alias);
  } catch (...) {
    Disconnect();
    throw;
  }
}

// The order matters: BeforeDisconnect runs while the database is still open, then the query is
// closed, then the connection under it. ConnectToAlias calls this before its first connection too,
// so BeforeDisconnect has to cope with there being none.
void TBaseDMForm::Disconnect() {
  BeforeDisconnect();
  BaseQuery.Close();
  platform::closeDatabase();
}

// Kind 0 looks in Groups, and any other value in Persons. Candidates are drawn until one has no
// row, so the ID source must sooner or later give an unused one. The result is not reserved: it
// stays free only until some insert uses it.
QString TBaseDMForm::NewID(int kind) {
  const QString table = kind == 0 ? QStringLiteral("Groups") : QStringLiteral("Persons");
  return AsQELDBError([&] {
    platform::DbQuery query(QELDatabase());
    // A table name cannot be a bound parameter, so one of the two fixed names is put into the
    // text. The statement is prepared once and only the candidate is bound anew on each round.
    query.prepare(QStringLiteral("SELECT ID FROM %1 WHERE ID = :ID").arg(table));
    for (;;) {
      const QString candidate = idSource_();
      query.bind(QStringLiteral("ID"), candidate).exec();
      const bool taken = query.next();
      // Ends the result before the same statement is executed again with the next candidate.
      query.finish();
      if (!taken) {
        return candidate;
      }
    }
  });
}

// --- Groups ----------------------------------------------------------------

void TBaseDMForm::InsertGroup(const QELDB::GroupInfo& group) {
  // Created is the moment of the insert and does not come from `group`. UpdateGroup leaves that
  // column out, so later edits keep it.
  AsQELDBError([&] {
    platform::DbQuery query(QELDatabase());
    query
        .prepare(
            QStringLiteral("INSERT INTO Groups (ID, Name, ContactLastName, ContactFirstName, ContactPhone, "
                           "ContactEmail, AdditionalInfo, Created) VALUES (:ID, :Name, :ContactLastName, "
                           ":ContactFirstName, :ContactPhone, :ContactEmail, :AdditionalInfo, :Created)"))
        .bind(QStringLiteral("ID"), group.ID)
        .bind(QStringLiteral("Name"), group.Name)
        .bind(QStringLiteral("ContactLastName"), group.ContactLastName)
        .bind(QStringLiteral("ContactFirstName"), group.ContactFirstName)
        .bind(QStringLiteral("ContactPhone"), group.ContactPhone)
        .bind(QStringLiteral("ContactEmail"), group.ContactEmail)
        .bind(QStringLiteral("AdditionalInfo"), group.AdditionalInfo)
        .bind(QStringLiteral("Created"), platform::toSqlDate(platform::Now()))
        .exec();
  });
  // Reached only when no exception has left the insert, so a failed insert is not announced as a
  // change.
  DataChanged();
}

// Writes all the listed columns from `group`, so the caller passes a complete record, not just the
// changed fields. The ID only selects the row and is not changed.
void TBaseDMForm::UpdateGroup(const QELDB::GroupInfo& group) {
  AsQELDBError([&] {
    platform::DbQuery query(QELDatabase());
    query
        .prepare(
            QStringLiteral("UPDATE Groups SET Name = :Name, ContactLastName = :ContactLastName, "
                           "ContactFirstName = :ContactFirstName, ContactPhone = :ContactPhone, "
                           "ContactEmail = :ContactEmail, AdditionalInfo = :AdditionalInfo WHERE ID = :ID"))
        .bind(QStringLiteral("Name"), group.Name)
        .bind(QStringLiteral("ContactLastName"), group.ContactLastName)
        .bind(QStringLiteral("ContactFirstName"), group.ContactFirstName)
        .bind(QStringLiteral("ContactPhone"), group.ContactPhone)
        .bind(QStringLiteral("ContactEmail"), group.ContactEmail)
        .bind(QStringLiteral("AdditionalInfo"), group.AdditionalInfo)
        .bind(QStringLiteral("ID"), group.ID)
        .exec();
  });
  DataChanged();
}

// Only the row in Groups goes. Persons carrying this GroupID are not touched, and TTreeQuery,
// which starts from Groups, no longer lists them.
void TBaseDMForm::DeleteGroup(const QString& groupId) {
  AsQELDBError([&] {
    platform::DbQuery query(QELDatabase());
    query.prepare(QStringLiteral("DELETE FROM Groups WHERE ID = :ID"))
        .bind(QStringLiteral("ID"), groupId)
        .exec();
  });
  DataChanged();
}

void TBaseDMForm::ReadGroupInfo(const QString& groupId, QELDB::GroupInfo& group) {
  AsQELDBError([&] {
    platform::DbQuery query(QELDatabase());
    query.prepare(QStringLiteral("SELECT * FROM Groups WHERE ID = :ID"))
        .bind(QStringLiteral("ID"), groupId)
        .exec();
    // No row is not an error: `group` stays as it was passed in, so a caller can clear group.ID
    // beforehand and test it afterwards.
    if (!query.next()) {
      return;
    }
    group.ID = query.text(QStringLiteral("ID"));
    group.Name = query.text(QStringLiteral("Name"));
    group.ContactFirstName = query.text(QStringLiteral("ContactFirstName"));
    group.ContactLastName = query.text(QStringLiteral("ContactLastName"));
    group.ContactPhone = query.text(QStringLiteral("ContactPhone"));
    group.AdditionalInfo = query.text(QStringLiteral("AdditionalInfo"));
    group.ContactEmail = query.text(QStringLiteral("ContactEmail"));
  });
}

// --- Persons ---------------------------------------------------------------

namespace {

// Shared by insert and update, so both statements must name all 15 of these parameters. Binding
// goes by name, which lets ID come first in the INSERT and last in the UPDATE. The date of birth
// is bound as a pure date, and executing is left to the caller.
void BindPerson(platform::DbQuery& query, const QELDB::PersonInfo& person) {
  query.bind(QStringLiteral("ID"), person.ID)
      .bind(QStringLiteral("LastName"), person.LastName)
      .bind(QStringLiteral("FirstName"), person.FirstName)
      .bind(QStringLiteral("StreetAddress"), person.StreetAddress)
      .bind(QStringLiteral("PostCode"), person.PostCode)
      .bind(QStringLiteral("Town"), person.Town)
      .bind(QStringLiteral("Country"), person.Country)
      .bind(QStringLiteral("Phone"), person.Phone)
      .bind(QStringLiteral("Email"), person.Email)
      .bind(QStringLiteral("GroupID"), person.GroupID)
      .bind(QStringLiteral("Sex"), person.Sex)
      .bind(QStringLiteral("DateOfBirth"),
            platform::toSqlDate(person.DateOfBirth, platform::SqlDateKind::Date))
      .bind(QStringLiteral("Height"), person.Height)
      .bind(QStringLiteral("Weight"), person.Weight)
      .bind(QStringLiteral("AdditionalInfo"), person.AdditionalInfo);
}

} // namespace

void TBaseDMForm::InsertPerson(const QELDB::PersonInfo& person) {
  AsQELDBError([&] {
    platform::DbQuery query(QELDatabase());
    query.prepare(QStringLiteral(
        "INSERT INTO Persons (ID, LastName, FirstName, StreetAddress, PostCode, Town, Country, Phone, Email, "
        "GroupID, Sex, DateOfBirth, Height, Weight, AdditionalInfo, Created) VALUES (:ID, :LastName, "
        ":FirstName, :StreetAddress, :PostCode, :Town, :Country, :Phone, :Email, :GroupID, :Sex, "
        ":DateOfBirth, "
        ":Height, :Weight, :AdditionalInfo, :Created)"));
    BindPerson(query, person);
    // Created is bound here and not in BindPerson, since the UPDATE has no such parameter.
    query.bind(QStringLiteral("Created"), platform::toSqlDate(platform::Now())).exec();
  });
  DataChanged();
}

// Overwrites every person column except ID and Created, so fields left empty in `person` become
// empty in the database. Starting from a record filled by ReadPersonInfo keeps the others.
void TBaseDMForm::UpdatePerson(const QELDB::PersonInfo& person) {
  AsQELDBError([&] {
    platform::DbQuery query(QELDatabase());
    query.prepare(QStringLiteral(
        "UPDATE Persons SET LastName = :LastName, FirstName = :FirstName, StreetAddress = :StreetAddress, "
        "PostCode = :PostCode, Town = :Town, Country = :Country, Phone = :Phone, Email = :Email, "
        "GroupID = :GroupID, Sex = :Sex, DateOfBirth = :DateOfBirth, Height = :Height, Weight = :Weight, "
        "AdditionalInfo = :AdditionalInfo WHERE ID = :ID"));
    BindPerson(query, person);
    query.exec();
  });
  DataChanged();
}

void TBaseDMForm::ReadPersonInfo(const QString& personId, QELDB::PersonInfo& person) {
  AsQELDBError([&] {
    platform::DbQuery query(QELDatabase());
    query.prepare(QStringLiteral("SELECT * FROM Persons WHERE ID = :ID"))
        .bind(QStringLiteral("ID"), personId)
        .exec();
    // As with groups, an unknown ID leaves `person` unchanged and raises no error.
    if (!query.next()) {
      return;
    }
    person.ID = query.text(QStringLiteral("ID"));
    person.GroupID = query.text(QStringLiteral("GroupID"));
    person.FirstName = query.text(QStringLiteral("FirstName"));
    person.LastName = query.text(QStringLiteral("LastName"));
    person.StreetAddress = query.text(QStringLiteral("StreetAddress"));
    person.PostCode = query.text(QStringLiteral("PostCode"));
    person.Town = query.text(QStringLiteral("Town"));
    person.Country = query.text(QStringLiteral("Country"));
    person.Phone = query.text(QStringLiteral("Phone"));
    person.Email = query.text(QStringLiteral("Email"));
    person.Sex = query.text(QStringLiteral("Sex"));
    person.DateOfBirth = query.dateTime(QStringLiteral("DateOfBirth"));
    person.Weight = query.integer(QStringLiteral("Weight"));
    person.Height = query.integer(QStringLiteral("Height"));
    person.AdditionalInfo = query.text(QStringLiteral("AdditionalInfo"));
  });
}

// Runs outside AsQELDBError and without DataChanged, unlike the other changes: a platform::DbError
// leaves it as it is, and announcing the change is up to the caller.
void TBaseDMForm::SetPersonGroup(const QString& personId, const QString& groupId) {
  platform::DbQuery query(QELDatabase());
  query.prepare(QStringLiteral("UPDATE Persons SET GroupID = :GroupID WHERE ID = :ID"))
      .bind(QStringLiteral("GroupID"), groupId)
      .bind(QStringLiteral("ID"), personId)
      .exec();
  // No row affected means that no person has this ID, for instance because the person has been
  // deleted meanwhile.
  if (query.rowsAffected() == 0) {
    throw QELDBError(LoadStr(10015));
  }
}

// Each row of testref names a table and a column in which an application keeps person IDs. The
// first one found to hold this ID ends the check with an exception; returning normally means that
// none does, which includes an empty testref.
void TBaseDMForm::CheckPersonRemovable(const QString& personId) {
  struct Reference {
    QString table;
    QString keyName;
    QString application;
  };
  // The list is read completely before any probe runs, because some database drivers allow only
  // one active statement on a connection.
  std::vector<Reference> references;
  AsQELDBError([&] {
    platform::DbQuery query(QELDatabase());
    query.run(QStringLiteral("SELECT TableName, KeyName, Application FROM testref"));
    while (query.next()) {
      references.push_back({query.text(QStringLiteral("TableName")), query.text(QStringLiteral("KeyName")),
                            query.text(QStringLiteral("Application"))});
    }
  });
  for (const Reference& reference : references) {
    const bool referred = AsQELDBError([&] {
      const QSqlDatabase db = QELDatabase();
      // The names come from the database's own catalogue, never from testref's text.
      const QString table = platform::quotedTable(db, reference.table);
      const QString column = platform::quotedColumn(db, reference.table, reference.keyName);
      platform::DbQuery probe(db);
      // Names cannot be bound, so they are put into the text, while the ID is bound, once for each
      // side of the condition. The two-argument arg() fills %1 and %2 in one pass, so a "%2"
      // inside a table name is not replaced in turn. One row is enough to prove a reference.
      probe
          .prepare(QStringLiteral(
                       "SELECT 1 FROM Persons, %1 Ref WHERE Persons.ID = :PersonID AND Ref.%2 = :KeyValue")
                       .arg(table, column))
          .bind(QStringLiteral("PersonID"), personId)
          .bind(QStringLiteral("KeyValue"), personId)
          .exec();
      return probe.next();
    });
    if (referred) {
      throw QELDBError(LoadStr(6207) + reference.application + QStringLiteral(".\n\n") + LoadStr(6208));
    }
  }
}

void TBaseDMForm::DeletePerson(const QString& personId) {
  // Comes before the transaction, so a person still in use stops the deletion before any row is
  // touched.
  CheckPersonRemovable(personId);
  AsQELDBError([&] {
    platform::Transaction transaction(QELDatabase());
    // The rows that belong to the person go first, so that none is left pointing to a person who
    // no longer exists.
    DeletePersonOwnedRows(personId);
    platform::DbQuery query(QELDatabase());
    query.prepare(QStringLiteral("DELETE FROM Persons WHERE ID = :ID"))
        .bind(QStringLiteral("ID"), personId)
        .exec();
    // An unknown ID throws before commit() is reached, so the deletion of the owned rows is not
    // committed either.
    if (query.rowsAffected() == 0) {
      throw QELDBError(LoadStr(10015));
    }
    transaction.commit();
  });
  // Called after the commit, so whoever reads the data again in response sees the person gone.
  DataChanged();
}
