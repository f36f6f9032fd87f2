#pragma once

#include <QLocale>
#include <QObject>
#include <QWidget>

#include <memory>
#include <vector>

#include "support/db_fixture.h"
#include "ui/main/qeldbtree.h"

namespace treetest {

// One posted selection notice as a receiver saw it.
struct Notice {
  qint64 kind;
  qint64 flags;
  bool operator==(const Notice&) const = default;
};
void PrintTo(const Notice& notice, std::ostream* os);

// Stands in for the main window or the browser: records the posted selection notices.
class NoticeRecorder : public QObject {
public:
  bool event(QEvent* event) override;
  std::vector<Notice> notices;
};

// The tree on a panel over a fresh database; the notices go to two recorders. Nobody is logged in
// at the start and at the end.
class TreeFixture : public testsupport::DbFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  void addGroup(const QString& id, const QString& name);
  void addPerson(const QString& id, const QString& groupID, const QString& lastName,
                 const QString& firstName);
  // Runs the event loop's posted events (the notices) to the recorders.
  void deliverNotices();
  // The texts of the tree, each group followed by its persons indented by two spaces.
  std::vector<QString> treeTexts() const;

  std::unique_ptr<QWidget> panel;
  QELDBTreeView* tree = nullptr;
  NoticeRecorder mainWindow;
  NoticeRecorder browser;

private:
  QLocale savedLocale_;
};

} // namespace treetest
