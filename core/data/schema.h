#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

#include "platform/db.h"

// The database schema of version 2.4, written once for both engines.
namespace Schema {

inline constexpr const char* kVersion = "2.4";

// The tables of the schema, in creation order.
QStringList TableNames();

// Creates every table with its keys and indexes, the machine usage summary, the visit history summary
// and the bike history summary, in an empty database, in one transaction; throws platform::DbError.
void CreateSchema(const QSqlDatabase& db);

// The number of characters the text column `column` of `table` holds (names compared without regard
// to case), the same on every engine; 0 for a column that is no text column of fixed width or that
// the schema does not have.
int TextColumnWidth(const QString& table, const QString& column);

// The statements CreateSchema runs on the database's engine.
QStringList SchemaStatements(const QSqlDatabase& db);

// Runs the statements in one transaction: all of them take effect, or none (the first failure throws
// platform::DbError).
void RunInOneTransaction(const QSqlDatabase& db, const QStringList& statements);

// The summary of machine usage over every performed strength set: per machine the number of sets, the
// sum of repetitions and the sum and number of the loads that are not NULL (what AVG needs). Triggers
// on ExercPSets and ExercP keep it exact whichever program writes the sets. A performed exercise
// without a machine is kept under kNoMachineKey.
inline constexpr const char* kMachineUsageTable = "MachUsage";
inline constexpr int kNoMachineKey = -65536;

// Creates the summary with its triggers and fills it from the stored sets, in one transaction; a
// summary that is already there is made again. Brings an older database up to date. Throws
// platform::DbError.
void InstallMachineUsage(const QSqlDatabase& db);
// Removes the summary and its triggers (statistics then aggregate the sets themselves); no effect
// when there is none. For bulk loads that install the summary afterwards. Throws platform::DbError.
void DropMachineUsage(const QSqlDatabase& db);
// The statements that create the summary in a database without one, on the database's engine, the
// filling included.
QStringList MachineUsageStatements(const QSqlDatabase& db);

// The summary of every visit for the training history: one row per visit keyed by (CardID, VisitID),
// with the visit's own columns and its planned and performed strength exercises with their sets as
// record texts (Planned, Performed), so that a member's history is one range read. Triggers on Visits,
// ExercC, ExercCSets, ExercP and ExercPSets keep it exact whichever program writes them. A visit
// without a card has no row.
//
// A column is a sequence of records, each ending in ";": "E<key>,<numbers>,<name>" for an exercise
// and "S<key>,<numbers>[,<text>]" for a set of the exercise of that key; numbers are whole decimal
// numbers (NULL as 0), a text is its length in characters, ":" and the text. Planned exercises carry
// MachineID, NOfSets, StoreIndex and ExercName; their sets SetIndex, Load, NOfReps, TargetHR. Performed
// exercises carry NOfSets, PerformedIndex and ExercName; their sets SetIndex, Load, NOfReps, AverageHR,
// MaxHR, SetTime. Records follow no particular order; when two set rows of one exercise have the same
// set index, the later record is the later row.
inline constexpr const char* kVisitHistoryTable = "VisitHist";
// On SQLite the summary's rowid HistKey is CardID * kVisitHistoryCardSpan + VisitID, so that the rows
// lie in key order. Only visits whose CardID is a 32-bit integer and whose VisitID lies in
// [0, kVisitHistoryCardSpan) have a row there; a reader that meets another visit of the card reads the
// visit tables instead.
inline constexpr qint64 kVisitHistoryCardSpan = qint64(1) << 32;

// On PostgreSQL the summary rows of each card are also kept in packs of this many consecutive visits.
inline constexpr int kVisitHistoryPackSize = 64;

// Creates the summary with its triggers and fills it from the stored visits, in one transaction; a
// summary that is already there is made again. Brings an older database up to date. Throws
// platform::DbError. `packSize` is lowered by tests only.
void InstallVisitHistory(const QSqlDatabase& db, int packSize = kVisitHistoryPackSize);
// Removes the summary and its triggers (the history then reads the visit tables); no effect when there
// is none. Throws platform::DbError.
void DropVisitHistory(const QSqlDatabase& db);
// The statements that create and fill the summary in a database without one.
QStringList VisitHistoryStatements(const QSqlDatabase& db, int packSize = kVisitHistoryPackSize);
// What the database holds of the summary: nothing, its rows, or (PostgreSQL) its rows and their packs.
enum class VisitHistoryLayout { None, Rows, Packed };
VisitHistoryLayout VisitHistoryLayoutOf(const QSqlDatabase& db);
// Whether the database holds the whole summary (on PostgreSQL with its packs). Throws platform::DbError.
bool HasVisitHistory(const QSqlDatabase& db);
// PostgreSQL: the summary rows of the card `cardParameter` (a parameter name) from its packs and the rows
// above them, as a FROM item with the summary's columns.
QString VisitHistoryPackedRows(const QString& cardParameter);

// The summary of every planned bike exercise of a person for the bike history: one row per ExercCM row
// with a person, keyed by (PersonID, VisitID, StoreIndex), with the row's ExerciseName, MachineID,
// NOfSets and Sets and, in Performed, every ExercPM row of the same visit whose ExerciseName equals it
// (SQL `=`: a NULL name pairs with nothing), so that a person's bike history is one range read instead
// of rows scattered over the visits. Triggers on ExercCM and ExercPM keep it exact whichever program
// writes them. On SQLite a planned row whose VisitID or StoreIndex is NULL has no row; a reader that
// finds such a row of the person reads the tables instead.
//
// Performed is a sequence of records "<PerformedIndex>,<NOfSets>,<Sets as hexadecimal>;", one per
// performed row, in no particular order; numbers are whole decimal numbers, a NULL index is empty and a
// NULL count or Sets is 0 or empty.
inline constexpr const char* kBikeHistoryTable = "BikeHist";

// Creates the summary with its triggers and fills it from the stored bike exercises, in one
// transaction; a summary that is already there is made again. Throws platform::DbError.
void InstallBikeHistory(const QSqlDatabase& db);
// Removes the summary and its triggers (the bike history then reads the tables); no effect when there
// is none. Throws platform::DbError.
void DropBikeHistory(const QSqlDatabase& db);
// The statements that create and fill the summary in a database without one.
QStringList BikeHistoryStatements(const QSqlDatabase& db);
// Whether the database holds the summary. Throws platform::DbError.
bool HasBikeHistory(const QSqlDatabase& db);

// The machine catalogue that ships with the program (data/machines) is
// "machines.ini", one section per machine, and its JPEG pictures in one folder.
// Fills the table Mach from the catalogue in `folder`, in one transaction;
// throws platform::DbError naming what is wrong with the catalogue.
void InstallMachineCatalogue(const QSqlDatabase& db, const QString& folder);

enum class AliasReplacement { Replace, Refuse };

// Makes a new database of the current schema with the machine catalogue at the
// alias's location and registers the alias in "QelDBAliases.ini" (replacing an
// alias of that name, or, with AliasReplacement::Refuse, refusing when one
// exists). A SQLite file that already exists, a journal of an earlier database
// beside it, or a PostgreSQL database that already has tables, is refused.
// `beforeCommit` runs after the alias is registered and before the creation is
// complete; what it throws fails the creation.
//
// A SQLite database is built under a temporary name beside its file, moved into
// place when complete, and its alias is written last, so a creation killed at
// any moment leaves no alias to an incomplete database and no database file
// under the alias's path without its alias; the next creation removes what a
// killed one left under the temporary name. A PostgreSQL database is made in one
// transaction with the alias written just before its commit. The alias file is
// changed under its lock (AliasFileLock).
//
// On any failure the database is not created, the alias file is as it was, and
// the files and folders the creation made are removed (nothing that was there
// before), so the same call can be made again. Throws platform::DbError, or
// what `beforeCommit` threw.
void CreateDatabase(const platform::DbAlias& alias, const QString& user, const QString& password,
                    const QString& catalogueFolder, const std::function<void()>& beforeCommit = {},
                    AliasReplacement replacement = AliasReplacement::Replace);

} // namespace Schema
