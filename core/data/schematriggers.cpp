/*
 * Builds the SQL text that creates and drops triggers for PostgreSQL and SQLite; nothing is
 * executed here. PostgreSQL takes two statements, the function and then the trigger that names it,
 * while SQLite carries the body inside the trigger. Arguments go in verbatim, so callers pass
 * finished SQL fragments.
 */
#include "core/data/schematriggers.h"

namespace Schema {

QString PgTriggerFunction(const QString& name, const QStringList& body) {
  // Statements come without a closing semicolon: A and B give "BEGIN A; B; RETURN NULL; END".
  // PostgreSQL ignores the result of an AFTER trigger, so NULL does no harm.
  return QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN %2; "
                        "RETURN NULL; END $body$")
      .arg(name, body.join(QStringLiteral("; ")));
}

QString PgTrigger(const QString& name, const QString& function, const QString& event, const QString& table,
                  const QString& referencing, const QString& when) {
  // Tested first because PostgreSQL has no row-level TRUNCATE triggers; `referencing` and `when`
  // are ignored here.
  if (event == QLatin1String("TRUNCATE"))
    return QStringLiteral(
               "CREATE TRIGGER TR_%1 AFTER TRUNCATE ON %2 FOR EACH STATEMENT EXECUTE FUNCTION %3()")
        .arg(name, table, function);
  if (!referencing.isEmpty())
    return QStringLiteral("CREATE TRIGGER TR_%1 AFTER %2 ON %3 REFERENCING %4 FOR EACH STATEMENT EXECUTE "
                          "FUNCTION %5()")
        .arg(name, event, table, referencing, function);
  return QStringLiteral("CREATE TRIGGER TR_%1 AFTER %2 ON %3 FOR EACH ROW %4EXECUTE FUNCTION %5()")
      .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN (%1) ").arg(when), function);
}

QString SqliteTrigger(const QString& name, const QString& event, const QString& table,
                      const QStringList& body, const QString& when) {
  QStringList statements;
  // SQLite wants a semicolon after the last statement too, so joining with separators would not
  // do.
  for (const QString& statement : body)
    statements << statement + u';';
  return QStringLiteral("CREATE TRIGGER TR_%1 AFTER %2 ON %3 FOR EACH ROW %4BEGIN %5 END")
      .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN %1 ").arg(when),
           statements.join(u' '));
}

QString DropPgTriggerFunction(const QString& name) {
  return QStringLiteral("DROP FUNCTION IF EXISTS %1() CASCADE").arg(name);
}

QString DropSqliteTrigger(const QString& name) {
  return QStringLiteral("DROP TRIGGER IF EXISTS TR_%1").arg(name);
}

} // namespace Schema
