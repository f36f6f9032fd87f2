#pragma once

#include <QString>
#include <QStringList>

// The program's table of country names: the name stored in the database and in
// the preferences, and the name shown in the editors, pair by pair.
class DBLMapper {
public:
  static const DBLMapper& Instance();

  const QStringList& ShownNames() const { return shownNames_; }
  const QStringList& StoredNames() const { return storedNames_; }
  // Exact comparison (case and blanks count); an unknown name gives the empty text.
  QString StoredToShown(const QString& stored) const;
  QString ShownToStored(const QString& shown) const;

private:
  DBLMapper();

  QStringList storedNames_;
  QStringList shownNames_;
};
