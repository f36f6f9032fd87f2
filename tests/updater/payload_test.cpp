/*
 * Checks how ExtractedPayload unpacks a payload into a folder, using a source held in memory so
 * that each test can spoil one thing. The first test follows a good extraction from the files on
 * disk to the removal of the folder; the second runs a table of spoiled payloads, each of which
 * must fail with a message.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

#include "updater/payload.h"

namespace {

class MapPayload : public PayloadSource {
public:
  QStringList files() const override {
    QStringList names;
    for (const auto& [name, bytes] : files_) {
      names << name;
    }
    return names;
  }
  std::optional<QByteArray> read(const QString& name) const override {
    // The name is still listed by files(), so extraction meets a file it was promised but cannot
    // read.
    if (unreadable_ == name) {
      return std::nullopt;
    }
    const auto it = files_.find(name);
    return it == files_.end() ? std::nullopt : std::optional<QByteArray>(it->second);
  }
  // Each case below takes away, blocks or adds one entry of this otherwise complete payload.
  std::map<QString, QByteArray> files_ = {{"plintor", "program"},
                                          {"plintor.version", "2.4.0\n"},
                                          {"help/10.html", "<html/>"},
                                          {"machines/machines.ini", "[Press]\nID=1\n"}};
  QString unreadable_;
};

TEST(Payload, IsExtractedIntoAPrivateFolderOfItsOwnThatGoesWithIt) {
  QString folder;
  {
    ExtractedPayload extracted;
    QString error;
    ASSERT_TRUE(extracted.extract(MapPayload(), error)) << error.toStdString();
    folder = extracted.folder();
    // Masks out the owner's bits: group and others must have no access at all.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                 QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFileDevice::Permissions());
    QFile program(extracted.programFile());
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    EXPECT_EQ(program.readAll(), "program");
    // The file holds "2.4.0" and a line end, which must not become part of the version.
    EXPECT_EQ(extracted.programVersion(), "2.4.0");
    EXPECT_TRUE(QFileInfo::exists(extracted.catalogueFolder() + "machines.ini"));
    EXPECT_TRUE(QFileInfo::exists(extracted.helpFolder() + "10.html"));
    // Each run gets a new folder: nothing of an earlier run or planted beforehand is used.
    ExtractedPayload second;
    ASSERT_TRUE(second.extract(MapPayload(), error));
    EXPECT_NE(second.folder(), folder);
  }
  // Both objects are gone at the end of the block, and the folder must have gone with the first.
  EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(Payload, AnyExtractionFailureIsReported) {
  struct Case {
    const char* name;
    std::function<void(MapPayload&)> change;
  };
  const Case cases[] = {
      {"no program", [](MapPayload& p) { p.files_.erase("plintor"); }},
      {"no catalogue", [](MapPayload& p) { p.files_.erase("machines/machines.ini"); }},
      {"no help pages", [](MapPayload& p) { p.files_.erase("help/10.html"); }},
      {"a file that cannot be read", [](MapPayload& p) { p.unreadable_ = "plintor"; }},
      {"a name leaving the folder", [](MapPayload& p) { p.files_["../escape"] = "x"; }},
      {"an absolute name", [](MapPayload& p) { p.files_["/tmp/escape"] = "x"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapPayload payload;
    c.change(payload);
    ExtractedPayload extracted;
    QString error;
    EXPECT_FALSE(extracted.extract(payload, error));
    EXPECT_FALSE(error.isEmpty());
  }
  // Failing is not enough: the file with the absolute name must not have been written before the
  // error.
  EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + "/escape"));
}

} // namespace
