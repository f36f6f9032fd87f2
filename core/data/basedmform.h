#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "core/data/qeldb.h"
#include "core/data/qeldberror.h"
#include "platform/db.h"

// The tree query: every person with its group, and one row with empty person
// columns for each group without persons; the rows of one group follow each
// other. The tree opens it, walks it once with Next() and closes it.
class TTreeQuery {
public:
  void Open(); // throws platform::DbError
  bool Next(); // moves to the next row; false after the last
  const QELDB::TreeRow& Row() const { return row_; }
  void Close();
  bool Active() const { return active_; }

private:
  // The rows, read at once when opened.
  std::vector<QStringList> rows_;
  std::size_t next_ = 0;
  bool active_ = false;
  QELDB::TreeRow row_;
};

// The part of the data module that holds the connection and everything about
// groups and persons. Failures reach the callers as QELDBError, except where
// an operation says otherwise.
class TBaseDMForm : public QObject {
public:
  explicit TBaseDMForm(QObject* owner = nullptr);
  ~TBaseDMForm() override;

  // Connects to the alias named in "QelDBAliases.ini" with the login of the
  // registry preferences; QELDBError when that fails, with the engine's reason,
  // and then no connection is left open (the previous one is closed first).
  void ConnectToAlias(const QString& alias);
  QSqlDatabase QELDatabase() const;

  // A new 8-letter ID not yet used in Groups (kind 0) or Persons (kind 1).
  QString NewID(int kind);
  // Where NewID draws its candidates (tests script them); the default draws
  // 8 letters A-Z from the system's cryptographic random source.
  using IdSource = std::function<QString()>;
  void SetIdSource(IdSource source);

  void InsertGroup(const QELDB::GroupInfo& group);
  void UpdateGroup(const QELDB::GroupInfo& group);
  void DeleteGroup(const QString& groupId);
  void ReadGroupInfo(const QString& groupId, QELDB::GroupInfo& group);

  void InsertPerson(const QELDB::PersonInfo& person);
  void UpdatePerson(const QELDB::PersonInfo& person);
  // Removes the person with everything it owns (see DeletePersonOwnedRows) in
  // one transaction, unless a table listed in testref refers to it: then
  // QELDBError and nothing is deleted.
  void DeletePerson(const QString& personId);
  void ReadPersonInfo(const QString& personId, QELDB::PersonInfo& person);
  // Moves the person to another group; engine failures come as platform::DbError.
  void SetPersonGroup(const QString& personId, const QString& groupId);

  // Called after each successful insert, update or delete of a group or person.
  virtual void DataChanged() {}

  virtual bool IsReady() = 0;
  virtual bool LocateKey(const QString& value, const QString& table, const QString& keyFields) = 0;
  virtual void AfterConnect(const QString& alias) = 0;
  virtual void SetTablesActive(bool active) = 0;
  // Called before the connection closes: whatever holds the connection lets it go.
  virtual void BeforeDisconnect() {}

  TTreeQuery BaseQuery;

  // QELDBError naming the owning application when a table listed in testref
  // refers to the person.
  void CheckPersonRemovable(const QString& personId);

protected:
  // Deletes the rows that belong to the person, inside DeletePerson's
  // transaction; engine failures come as platform::DbError.
  virtual void DeletePersonOwnedRows(const QString& personId) { (void)personId; }

private:
  void Disconnect();

  IdSource idSource_;
};
