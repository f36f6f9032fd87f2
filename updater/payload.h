#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What the updater carries and installs: the main program "plintor", its
// version text "plintor.version", its help pages under "help/" and the machine
// catalogue under "machines/". The program reads them from its own resources;
// tests hand in a small payload of their own.
class PayloadSource {
public:
  virtual ~PayloadSource() = default;
  // The files, as relative paths ("plintor", "help/10.html", "machines/machines.ini").
  virtual QStringList files() const = 0;
  // The bytes of one file, or nothing when it cannot be read.
  virtual std::optional<QByteArray> read(const QString& name) const = 0;
};

// The payload built into the program (the Qt resources under ":/payload").
class ResourcePayload : public PayloadSource {
public:
  QStringList files() const override;
  std::optional<QByteArray> read(const QString& name) const override;
};

// The payload written out into a private folder (mode 0700, made new for this
// run and removed with this object), so that nothing stale or planted beside
// the program is ever installed or started.
class ExtractedPayload {
public:
  ExtractedPayload() = default;
  ~ExtractedPayload();
  ExtractedPayload(const ExtractedPayload&) = delete;
  ExtractedPayload& operator=(const ExtractedPayload&) = delete;

  // Writes every file; false with `error` set when the folder cannot be made, a
  // file the installation needs is missing, or a file cannot be read or written.
  bool extract(const PayloadSource& source, QString& error);

  QString folder() const { return folder_; } // ends with '/'
  QString programFile() const { return folder_ + QStringLiteral("plintor"); }
  QString helpFolder() const { return folder_ + QStringLiteral("help/"); }
  QString catalogueFolder() const { return folder_ + QStringLiteral("machines/"); }
  // The version of the program to install, as the payload states it.
  QString programVersion() const { return version_; }

private:
  QString folder_;
  QString version_;
};
