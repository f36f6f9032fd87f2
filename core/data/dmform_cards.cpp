// Member cards and training programs of the data module: the Cards row, the TrProgs rows with the
// current program in CurTrPrs, and the strength (ExercSS) and bike (ExercSM) exercises of a program.
#include "core/data/dmform.h"

#include <algorithm>

#include "platform/db.h"

using platform::DbError;
using platform::DbQuery;
using platform::SqlDateKind;
using platform::toSqlDate;
using platform::ZeroIs;

namespace {

// A stored set count held to what an exercise keeps and to what each of the given BLOBs holds.
int heldSetCount(int stored, std::initializer_list<qsizetype> entriesInBlobs) {
  // With no sizes given, only the limit of HeldSetCount applies. If that lets 5 through and the
  // BLOBs hold 5, 5, 3 and 5 entries, the result is 3.
  int count = HeldSetCount(stored);
  for (const qsizetype entries : entriesInBlobs) {
    count = static_cast<int>(std::min<qsizetype>(count, entries));
  }
  return count;
}

// A BLOB that is empty but not NULL: a row with no sets has empty BLOBs.
QByteArray emptyBlob() { return QByteArray("", 0); }

// Low byte first, as uint16LEAt expects: 300 is 0x012C and is stored as 2C 01. Going through the
// unsigned type keeps the bit pattern of a negative value, so -2 is stored as FE FF and reads back
// as -2.
void appendUInt16LE(QByteArray& blob, qint16 value) {
  const auto bits = static_cast<quint16>(value);
  blob.append(static_cast<char>(bits & 0xFF));
  blob.append(static_cast<char>(bits >> 8));
}

// Entry k occupies bytes 2k and 2k + 1, and both must be present. In a BLOB of 5 bytes, entry 2
// would need bytes 4 and 5, so it gives 0 and the odd last byte is ignored.
qint16 uint16LEAt(const QByteArray& blob, int entry) {
  if (2 * entry + 1 >= blob.size()) {
    return 0; // a BLOB shorter than its row's set count leaves the rest of the sets 0
  }
  const auto low = static_cast<quint8>(blob.at(2 * entry));
  const auto high = static_cast<quint8>(blob.at(2 * entry + 1));
  return static_cast<qint16>(static_cast<quint16>(low | (high << 8)));
}

// Has no bounds check of its own: the entry must be below the BLOB's size, which
// LoadMonarkExercises ensures by passing every BLOB size to heldSetCount.
std::uint8_t byteAt(const QByteArray& blob, int entry) { return static_cast<std::uint8_t>(blob.at(entry)); }

// A NULL column becomes an empty BLOB of size 0. For a strength exercise that reads as zeros in
// every set, for a bike exercise as no sets at all.
QByteArray blobOf(const DbQuery& query, const QString& column) {
  const QVariant value = query.value(column);
  return value.isNull() ? QByteArray() : value.toByteArray();
}

// The strength exercise's sets as the three ExercSS BLOBs: one 16-bit little-endian value per set.
struct QelBlobs {
  QByteArray loads = emptyBlob();
  QByteArray targetHRs = emptyBlob();
  QByteArray repetitions = emptyBlob();
};

// setCount must not exceed the sets the exercise holds; the caller passes the result of
// setCountToStore. Set k lands at the same position in all three BLOBs, so two sets make three
// BLOBs of 4 bytes each.
QelBlobs packQelSets(const Qel_Training_Exercise& exercise, int setCount) {
  QelBlobs blobs;
  for (int k = 0; k < setCount; ++k) {
    const QelSet& set = exercise.sets[static_cast<size_t>(k)];
    appendUInt16LE(blobs.loads, set.load);
    appendUInt16LE(blobs.targetHRs, set.targetHeartRate);
    appendUInt16LE(blobs.repetitions, set.repetitions);
  }
  return blobs;
}

// The bike exercise's sets as the four ExercSM BLOBs: one byte per set each.
struct MonarkBlobs {
  QByteArray resistances = emptyBlob();
  QByteArray speeds = emptyBlob();
  QByteArray times = emptyBlob();
  QByteArray targetHRs = emptyBlob();
};

// Set k becomes byte k of all four BLOBs, the layout LoadMonarkExercises reads back. The
// precondition on setCount is that of packQelSets.
MonarkBlobs packMonarkSets(const Monark_Training_Exercise& exercise, int setCount) {
  MonarkBlobs blobs;
  for (int k = 0; k < setCount; ++k) {
    const MonarkSet& set = exercise.sets[static_cast<size_t>(k)];
    blobs.resistances.append(static_cast<char>(set.resistance));
    blobs.speeds.append(static_cast<char>(set.pedallingRate));
    blobs.times.append(static_cast<char>(set.time));
    blobs.targetHRs.append(static_cast<char>(set.targetHeartRate));
  }
  return blobs;
}

// The savers use this one number both for NOfSets and for packing, so a row's count and the length
// of its BLOBs agree.
qint16 setCountToStore(const Training_Exercise& exercise) {
  return static_cast<qint16>(HeldSetCount(exercise.numberOfSets));
}

// Fills the fields both kinds of exercise share; the query must stand on a row.
// SaveProgramExercises stores active exercises only and the row has no such column, so an exercise
// read back is marked active.
void fillBase(Training_Exercise& exercise, const DbQuery& query) {
  exercise.machineID = static_cast<qint16>(query.integer(QStringLiteral("MachineID")));
  exercise.name = query.text(QStringLiteral("ExerciseName"));
  exercise.active = 1;
  exercise.index = static_cast<qint16>(query.integer(QStringLiteral("OrderIndex")));
}

} // namespace

CardReadResult TDMForm::ReadCardByCardID(int cardID, MemberCard& card, QString& personID) {
  DbQuery query(QELDatabase());
  // The try block in ReadCard begins at exec, so a failure to prepare or bind has to be turned
  // into a result here. personID is output only.
  try {
    query.prepare(QStringLiteral("SELECT *\nFROM Cards\nWHERE (CardID =:CARDID)\n"))
        .bind(QStringLiteral("CARDID"), cardID);
  } catch (const DbError& error) {
    return {CardReadResult::DatabaseError, error.message()};
  }
  return ReadCard(query, card, personID);
}

// personID is both the search key and an output: it is bound before ReadCard replaces it with the
// PersonID of the row. Without a readable card row it keeps the caller's value.
CardReadResult TDMForm::ReadCardByPersonID(QString& personID, MemberCard& card) {
  DbQuery query(QELDatabase());
  try {
    // A plain statement on PostgreSQL: one exchange with the server instead of three.
    query.prepareDirect(QStringLiteral("SELECT *\nFROM Cards\nWHERE (PersonID =:PERSONID)\n"))
        .bind(QStringLiteral("PERSONID"), personID);
  } catch (const DbError& error) {
    return {CardReadResult::DatabaseError, error.message()};
  }
  return ReadCard(query, card, personID);
}

// Runs a query that the caller has prepared and bound, and reads at most its first row. Without a
// row, the result keeps its initial status and personID is not touched.
CardReadResult TDMForm::ReadCard(DbQuery& query, MemberCard& card, QString& personID) {
  try {
    query.exec();
    CardReadResult result;
    if (query.next()) {
      // Columns are read into a copy, so a damaged row or a failure halfway leaves the caller's
      // card as it was. Starting from the caller's card keeps the fields that have no column here.
      MemberCard read = card;
      read.CardID = query.integer(QStringLiteral("CardID"));
      const QString cardType = query.text(QStringLiteral("CardType")).trimmed();
      bool isNumber = false;
      const int type = cardType.toInt(&isNumber);
      // The column holds text, while the card keeps one byte. "1 " is trimmed and gives 1; "x" is
      // no number, and "256" would wrap to 0 in the byte, so both are reported as a damaged row.
      if (!isNumber || type < 0 || type > 255) {
        // Read before finish, which ends the query and with it access to the row.
        const QString owner = query.text(QStringLiteral("PersonID"));
        query.finish();
        // The owner and the card type go in through a single arg call, so a percent marker inside
        // either text is not taken for a placeholder.
        return {CardReadResult::BadCardRow,
                QStringLiteral("The card %1 of person %2 is damaged: its card type \"%3\" is not a number.")
                    .arg(read.CardID)
                    .arg(owner, cardType)};
      }
      read.CardType = static_cast<std::uint8_t>(type);
      read.StartHour = static_cast<qint16>(query.integer(QStringLiteral("StartHour")));
      read.EndHour = static_cast<qint16>(query.integer(QStringLiteral("EndHour")));
      read.CardIssued = query.dateTime(QStringLiteral("CardIssued"));
      read.CardExpiries = query.dateTime(QStringLiteral("CardExpiries"));
      read.WelcomeName = query.text(QStringLiteral("WelcomeName"));
      read.Comments = query.text(QStringLiteral("Comments"));
      read.PersonID = query.text(QStringLiteral("PersonID"));
      read.Supervisor.ID = query.text(QStringLiteral("SupervisorID"));
      card = read;
      personID = read.PersonID;
      result.status = CardReadResult::Found;
    }
    query.finish();
    // Runs once the card query is finished, and also when no card was found, then with the
    // supervisor ID already in the card. Its return value is not used, so a card whose supervisor
    // is unknown is still found. A DbError from it makes the result a DatabaseError, although card
    // and personID may be filled by then.
    ReadUserByID(card.Supervisor.ID, card.Supervisor);
    return result;
  } catch (const DbError& error) {
    query.finish();
    return {CardReadResult::DatabaseError, error.message()};
  }
}

bool TDMForm::SaveCard(const QString& personID, MemberCard& card, bool insert) {
  // A card of type 1 is stored with a NULL expiry, whatever CardExpiries holds; the card in memory
  // keeps its own value.
  const bool isPublic = card.CardType == 1;
  const QVariant expiry =
      isPublic ? toSqlDate(0, SqlDateKind::DateTime, ZeroIs::Null) : toSqlDate(card.CardExpiries);
  DbQuery query(QELDatabase());
  // The ID and issue date are held in locals and reach the card only after the statement has
  // succeeded, so a failed insert does not leave the card with the ID of a row that does not
  // exist.
  int cardID = card.CardID;
  platform::TDateTime issued = card.CardIssued;
  if (insert) {
    cardID = NextKey(QStringLiteral("Cards"));
    issued = platform::Date();
    query.prepare(QStringLiteral(
        "INSERT INTO Cards (CardID, PersonID, CardType, StartHour, EndHour, CardIssued, CardExpiries, "
        "WelcomeName, Comments, SupervisorID) VALUES ( :CardID, :PersonID, :CardType, :StartHour, :EndHour, "
        ":CardIssued, :CardExpiries, :WelcomeName, :Comments, :SupervisorID)"));
    // Only the INSERT has markers for these two columns. The UPDATE leaves both as stored and
    // finds its row by PersonID, so the card's own CardID plays no part in it.
    query.bind(QStringLiteral("CardID"), cardID).bind(QStringLiteral("CardIssued"), toSqlDate(issued));
  } else {
    query.prepare(QStringLiteral(
        "UPDATE Cards\nSET CardType = :CardType, StartHour = :StartHour, EndHour = :EndHour, "
        "CardExpiries = :CardExpiries, WelcomeName = :WelcomeName, SupervisorID = :SupervisorID, "
        "Comments = :Comments\nWHERE (PersonID = :PersonID)"));
  }
  query.bind(QStringLiteral("PersonID"), personID)
      .bind(QStringLiteral("CardType"), QString::number(card.CardType))
      .bind(QStringLiteral("StartHour"), card.StartHour)
      .bind(QStringLiteral("EndHour"), card.EndHour)
      .bind(QStringLiteral("CardExpiries"), expiry)
      .bind(QStringLiteral("WelcomeName"), card.WelcomeName)
      .bind(QStringLiteral("Comments"), card.Comments)
      .bind(QStringLiteral("SupervisorID"), card.Supervisor.ID)
      .exec();
  // An update that finds no row must not pass for a saved card.
  if (!insert && query.rowsAffected() < 1) {
    throw DbError(
        QStringLiteral("The card of person %1 is not in the database; it was not saved.").arg(personID));
  }
  card.CardID = cardID;
  card.CardIssued = issued;
  return true;
}

// Appends to the vector without clearing it, so the result tells whether the vector holds anything
// afterwards. Pass an empty one to learn whether this person has programs.
bool TDMForm::LoadTrProgramRows(const QString& personID, std::vector<TrProgramData>& programs) {
  DbQuery query(QELDatabase());
  query.prepare(QStringLiteral("SELECT * FROM TrProgs WHERE (PersonID = :PERSONID) ORDER BY ID"))
      .bind(QStringLiteral("PERSONID"), personID)
      .exec();
  while (query.next()) {
    TrProgramData data;
    data.ID = query.integer(QStringLiteral("ID"));
    data.Name = query.text(QStringLiteral("Name"));
    data.UpdateTo = query.dateTime(QStringLiteral("UpdateTo"));
    data.LastUpdated = query.dateTime(QStringLiteral("LastUpdated"));
    data.QelLoadUpdate = query.integer(QStringLiteral("QelLoadUpdate"));
    data.Comments = query.text(QStringLiteral("Comments"));
    programs.push_back(data);
  }
  return !programs.empty();
}

// The join yields no row both for a person without a CurTrPrs row and for one whose row names a
// deleted program. In either case the result is false and name keeps its value.
bool TDMForm::GetCurrentTrProgramName(const QString& personID, QString& name) {
  DbQuery query(QELDatabase());
  query
      .prepare(
          QStringLiteral("SELECT TrProgs.Name FROM TrProgs, CurTrPrs WHERE CurTrPrs.PersonID = :PersonID "
                         "AND TrProgs.ID = CurTrPrs.TrProgramID"))
      .bind(QStringLiteral("PersonID"), personID)
      .exec();
  if (!query.next()) {
    return false;
  }
  name = query.text(QStringLiteral("Name"));
  return true;
}

// Works through probes before it writes: is the program already current, does the person have it,
// is there a link row to reuse. Each probe is finished before the next statement starts. Database
// failures come as DbError, so false means only that the name is unknown.
bool TDMForm::SetCurrentTrProgram(const QString& personID, const QString& name) {
  QString current;
  GetCurrentTrProgramName(personID, current);
  if (current == name) {
    return true;
  }
  // An unknown program is refused: the current one stays as it is.
  DbQuery program(QELDatabase());
  program.prepare(QStringLiteral("SELECT ID FROM TrProgs WHERE (PersonID = :PersonID AND Name = :Name)"))
      .bind(QStringLiteral("PersonID"), personID)
      .bind(QStringLiteral("Name"), name)
      .exec();
  const bool known = program.next();
  program.finish();
  if (!known) {
    return false;
  }
  // A person whose current program was deleted still has the CurTrPrs row (it names no program any
  // more); that row is updated, since a second row for the person would be refused.
  DbQuery link(QELDatabase());
  link.prepare(QStringLiteral("SELECT PersonID FROM CurTrPrs WHERE PersonID = :PersonID"))
      .bind(QStringLiteral("PersonID"), personID)
      .exec();
  const bool hasLink = link.next();
  link.finish();
  DbQuery query(QELDatabase());
  // Both statements look the program up by person and name together, so the link cannot point to
  // another person's program of the same name. The INSERT takes both of its values from that
  // TrProgs row.
  if (hasLink) {
    query.prepare(
        QStringLiteral("UPDATE CurTrPrs  SET TrProgramID  = (SELECT ID FROM TrProgs  WHERE (PersonID = "
                       ":PersonID AND Name = :Name)) WHERE PersonID = :PersonID"));
  } else {
    query.prepare(
        QStringLiteral("INSERT INTO CurTrPrs (PersonID, TrProgramID)  SELECT PersonID, ID FROM TrProgs  "
                       "WHERE (PersonID = :PersonID AND Name = :Name) "));
  }
  query.bind(QStringLiteral("PersonID"), personID).bind(QStringLiteral("Name"), name).exec();
  return true;
}

bool TDMForm::SaveTrProgram(const QString& personID, TrProgramData& data, bool insert) {
  // Taken once, so the stored LastUpdated and the one put into data are the same day even when the
  // save runs past midnight.
  const platform::TDateTime today = platform::Date();
  // The new key stays in a local until the row is written; data receives it at the end, so a
  // failed insert leaves data.ID alone.
  const int id = insert ? NextKey(QStringLiteral("TrProgs")) : data.ID;
  DbQuery query(QELDatabase());
  if (insert) {
    query.prepare(
        QStringLiteral("INSERT INTO TrProgs (ID, PersonID, Name, UpdateTo, LastUpdated, QelLoadUpdate, "
                       "Comments) VALUES (:ID, :PersonID, :Name, :UpdateTo, :LastUpdated, "
                       ":QelLoadUpdate, :Comments)"));
  } else {
    query.prepare(
        QStringLiteral("UPDATE TrProgs SET PersonID = :PersonID, Name = :Name, UpdateTo = :UpdateTo, "
                       "LastUpdated = :LastUpdated, QelLoadUpdate = :QelLoadUpdate, Comments = :Comments "
                       "WHERE (ID = :ID)"));
  }
  // A load step of 0 is stored as NULL, and any other value as it is. The null variant still
  // carries the int type, so the parameter is bound as an integer.
  const QVariant loadStep =
      data.QelLoadUpdate == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(data.QelLoadUpdate);
  query.bind(QStringLiteral("ID"), id)
      .bind(QStringLiteral("PersonID"), personID)
      .bind(QStringLiteral("Name"), data.Name)
      .bind(QStringLiteral("UpdateTo"), toSqlDate(data.UpdateTo, SqlDateKind::Date, ZeroIs::Null))
      .bind(QStringLiteral("LastUpdated"), toSqlDate(today, SqlDateKind::Date))
      .bind(QStringLiteral("QelLoadUpdate"), loadStep)
      .bind(QStringLiteral("Comments"), data.Comments)
      .exec();
  // Without this check an update that matches nothing would look like success, and
  // SaveTrProgramWithExercises would go on to store exercises under a program that has no row.
  if (!insert && query.rowsAffected() < 1) {
    throw DbError(QStringLiteral("The training program \"%1\" is not in the database; it was not saved.")
                      .arg(data.Name));
  }
  data.ID = id;
  data.LastUpdated = today;
  return true;
}

bool TDMForm::SaveTrProgramWithExercises(const QString& personID, TrProgramData& data, bool insert,
                                         const TrExerciseList& exercises) {
  // The save works on a copy because SaveTrProgram sets the ID and LastUpdated at once. If an
  // exercise then failed, the caller's data would already carry the key of a row that was never
  // committed.
  TrProgramData saved = data;
  platform::Transaction transaction(QELDatabase());
  SaveTrProgram(personID, saved, insert);
  // Must follow SaveTrProgram, which gives a new program the ID that the exercises are stored
  // under. SaveProgramExercises opens a Transaction of its own inside this one, so the save is
  // complete only with the outer commit.
  SaveProgramExercises(saved.ID, exercises);
  transaction.commit();
  data = saved;
  return true;
}

bool TDMForm::SaveProgramExercises(int programID, const TrExerciseList& exercises) {
  platform::Transaction transaction(QELDatabase());
  // Both tables are emptied for the program first, so exercises that were removed or made inactive
  // disappear, and an empty list leaves the program with none. The deletes do not go through
  // DeleteProgramExercises, because that reports a failure as false, while here it has to throw so
  // that the commit is not reached.
  for (const char* table : {"ExercSS", "ExercSM"}) {
    DbQuery(QELDatabase())
        .prepare(QStringLiteral("DELETE FROM %1 WHERE TrProgramID = :TrProgramID").arg(QLatin1String(table)))
        .bind(QStringLiteral("TrProgramID"), programID)
        .exec();
  }
  for (const auto& exercise : exercises) {
    if (!exercise || !exercise->active) {
      continue;
    }
    // The dynamic type selects the table: strength exercises go to ExercSS, bike exercises to
    // ExercSM. An exercise of another type is passed over, so a new kind needs its own branch
    // here, its own table in the delete loop above and a loader.
    if (const auto* strength = dynamic_cast<const Qel_Training_Exercise*>(exercise.get())) {
      SaveQelExercise(programID, *strength);
    } else if (const auto* bike = dynamic_cast<const Monark_Training_Exercise*>(exercise.get())) {
      SaveMonarkExercise(programID, *bike);
    }
  }
  transaction.commit();
  return true;
}

// Reports every exception as false, so the reason for a failure is lost to the caller. True means
// that the statement ran, not that a row was deleted: the number of affected rows is not looked
// at.
bool TDMForm::DeleteRows(const QString& table, const QVariant& value, const QString& column) {
  try {
    const QSqlDatabase db = QELDatabase();
    DbQuery(db)
        .prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :Value")
                     .arg(platform::quotedTable(db, table), platform::quotedColumn(db, table, column)))
        .bind(QStringLiteral("Value"), value)
        .exec();
    return true;
  } catch (...) {
    return false;
  }
}

// Deletes the TrProgs row alone. This call does not address the program's exercises, for which
// there is DeleteProgramExercises, nor a CurTrPrs row that names it, which SetCurrentTrProgram
// later reuses.
bool TDMForm::DeleteTrProgram(int programID) {
  return DeleteRows(QStringLiteral("TrProgs"), programID, QStringLiteral("ID"));
}

bool TDMForm::DeleteQelProgramExercises(int programID) {
  return DeleteRows(QStringLiteral("ExercSS"), programID, QStringLiteral("TrProgramID"));
}

// The bike exercises are tried only when the strength delete succeeded. The two deletes share no
// transaction here, so after false the strength rows may already be gone, unless the caller has
// opened one.
bool TDMForm::DeleteProgramExercises(int programID) {
  return DeleteQelProgramExercises(programID) &&
         DeleteRows(QStringLiteral("ExercSM"), programID, QStringLiteral("TrProgramID"));
}

bool TDMForm::LoadQelExercises(int programID, TrExerciseList& exercises) {
  DbQuery query(QELDatabase());
  query
      .prepare(QStringLiteral(
          "SELECT * FROM ExercSS WHERE ExercSS.TrProgramID = :TRPROGRAMID ORDER BY OrderIndex"))
      .bind(QStringLiteral("TRPROGRAMID"), programID)
      .exec();
  while (query.next()) {
    auto exercise = std::make_unique<Qel_Training_Exercise>();
    fillBase(*exercise, query);
    exercise->timeBetweenSets = static_cast<qint16>(query.integer(QStringLiteral("TimeBSets")));
    const QByteArray loads = blobOf(query, QStringLiteral("Loads"));
    const QByteArray targetHRs = blobOf(query, QStringLiteral("TargetHRs"));
    const QByteArray repetitions = blobOf(query, QStringLiteral("Repetitions"));
    // No BLOB sizes are passed, so a short BLOB does not reduce the number of sets; uint16LEAt
    // fills the gap. With NOfSets 3 and 4 bytes of Loads, sets 0 and 1 get their loads and set 2
    // gets 0, while its repetitions and heart rate are still read.
    const int sets = heldSetCount(query.integer(QStringLiteral("NOfSets")), {});
    exercise->numberOfSets = static_cast<qint16>(sets);
    for (int k = 0; k < sets; ++k) {
      QelSet& set = exercise->sets[static_cast<size_t>(k)];
      set.load = uint16LEAt(loads, k);
      set.repetitions = uint16LEAt(repetitions, k);
      set.targetHeartRate = uint16LEAt(targetHRs, k);
    }
    exercises.push_back(std::move(exercise));
  }
  // Counts what the list held before as well: a program without strength exercises still gives
  // true when bike exercises were loaded into the same list first.
  return !exercises.empty();
}

bool TDMForm::LoadMonarkExercises(int programID, TrExerciseList& exercises) {
  DbQuery query(QELDatabase());
  query.prepare(QStringLiteral("SELECT * FROM ExercSM WHERE TrProgramID = :TRPROGRAMID ORDER BY OrderIndex"))
      .bind(QStringLiteral("TRPROGRAMID"), programID)
      .exec();
  while (query.next()) {
    auto exercise = std::make_unique<Monark_Training_Exercise>();
    fillBase(*exercise, query);
    const QByteArray resistances = blobOf(query, QStringLiteral("Resistances"));
    const QByteArray speeds = blobOf(query, QStringLiteral("Speeds"));
    const QByteArray times = blobOf(query, QStringLiteral("Times"));
    const QByteArray targetHRs = blobOf(query, QStringLiteral("TargetHRs"));
    // Unlike the strength loader, this one cuts the count to the shortest BLOB, which byteAt
    // relies on. With NOfSets 4 and only 3 bytes in Times, 3 sets are kept; a NULL in one of the
    // four columns leaves the exercise with no sets.
    const int sets = heldSetCount(query.integer(QStringLiteral("NOfSets")),
                                  {resistances.size(), speeds.size(), times.size(), targetHRs.size()});
    exercise->numberOfSets = static_cast<qint16>(sets);
    for (int k = 0; k < sets; ++k) {
      // The braces fill the set by position, so these four values must stay in the order of the
      // members of MonarkSet.
      exercise->sets[static_cast<size_t>(k)] = {byteAt(resistances, k), byteAt(speeds, k), byteAt(times, k),
                                                byteAt(targetHRs, k)};
    }
    exercises.push_back(std::move(exercise));
  }
  return !exercises.empty();
}

// Only inserts; clearing the program's earlier rows is left to the caller, as SaveProgramExercises
// does. The result is true whenever the method returns, since a failed statement throws DbError.
// The active flag is not checked here either.
bool TDMForm::SaveQelExercise(int programID, const Qel_Training_Exercise& exercise) {
  const qint16 sets = setCountToStore(exercise);
  const QelBlobs blobs = packQelSets(exercise, sets);
  DbQuery(QELDatabase())
      .prepare(QStringLiteral(
          "INSERT INTO ExercSS (TrProgramID, OrderIndex, ExerciseName, MachineID, NOfSets, "
          "TimeBSets, Loads, TargetHRs, Repetitions) VALUES ( :TrProgramID, :OrderIndex, "
          ":ExerciseName, :MachineID, :NOfSets, :TimeBSets, :Loads, :TargetHRs, :Repetitions)"))
      .bind(QStringLiteral("TrProgramID"), programID)
      .bind(QStringLiteral("OrderIndex"), exercise.index)
      .bind(QStringLiteral("ExerciseName"), exercise.name)
      .bind(QStringLiteral("MachineID"), exercise.machineID)
      .bind(QStringLiteral("NOfSets"), sets)
      .bind(QStringLiteral("TimeBSets"), exercise.timeBetweenSets)
      .bind(QStringLiteral("Loads"), blobs.loads)
      .bind(QStringLiteral("TargetHRs"), blobs.targetHRs)
      .bind(QStringLiteral("Repetitions"), blobs.repetitions)
      .exec();
  return true;
}

bool TDMForm::SaveMonarkExercise(int programID, const Monark_Training_Exercise& exercise) {
  const qint16 sets = setCountToStore(exercise);
  const MonarkBlobs blobs = packMonarkSets(exercise, sets);
  // The marker for the Times column is called SetTimes, the only one here that differs from its
  // column, so the bind has to use that name. As in SaveQelExercise, a failure throws and nothing
  // is replaced.
  DbQuery(QELDatabase())
      .prepare(QStringLiteral(
          "INSERT INTO ExercSM (TrProgramID, OrderIndex, ExerciseName, MachineID, NOfSets, "
          "Resistances, Speeds, Times, TargetHRs) VALUES ( :TrProgramID, :OrderIndex, "
          ":ExerciseName, :MachineID, :NOfSets, :Resistances, :Speeds, :SetTimes, :TargetHRs)"))
      .bind(QStringLiteral("TrProgramID"), programID)
      .bind(QStringLiteral("OrderIndex"), exercise.index)
      .bind(QStringLiteral("ExerciseName"), exercise.name)
      .bind(QStringLiteral("MachineID"), exercise.machineID)
      .bind(QStringLiteral("NOfSets"), sets)
      .bind(QStringLiteral("Resistances"), blobs.resistances)
      .bind(QStringLiteral("Speeds"), blobs.speeds)
      .bind(QStringLiteral("SetTimes"), blobs.times)
      .bind(QStringLiteral("TargetHRs"), blobs.targetHRs)
      .exec();
  return true;
}
