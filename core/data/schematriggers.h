#pragma once

// The statements of the triggers that keep the summaries (machine usage, visit history, bike history)
// exact, in the one form each engine takes them.

#include <QString>
#include <QStringList>

namespace Schema {

// PostgreSQL: the function a trigger calls; it runs `body` and returns nothing.
QString PgTriggerFunction(const QString& name, const QStringList& body);

// PostgreSQL: the trigger TR_<name> that calls <function>() after `event` on `table`: once per statement
// for TRUNCATE, once per statement with the transition tables `referencing` when it names any, else once
// per row (where the row meets `when`, if given).
QString PgTrigger(const QString& name, const QString& function, const QString& event, const QString& table,
                  const QString& referencing, const QString& when = QString());

// SQLite: the row trigger TR_<name> that runs `body` after `event` on `table` (where the row meets
// `when`, if given).
QString SqliteTrigger(const QString& name, const QString& event, const QString& table,
                      const QStringList& body, const QString& when = QString());

// Dropping a PostgreSQL trigger function drops the triggers that call it.
QString DropPgTriggerFunction(const QString& name);
QString DropSqliteTrigger(const QString& name);

} // namespace Schema
