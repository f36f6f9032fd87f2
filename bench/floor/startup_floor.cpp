// The floor of bench_startup: a bare Qt Widgets program, linked with Qt Widgets alone, that shows a
// maximized QMainWindow holding a sorted QTreeWidget of as many groups and persons as the gym's tree
// and writes "painted <nodes>" at its first paint. Arguments: the number of persons and of groups.
#include <QApplication>
#include <QMainWindow>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

class FirstPaint : public QObject {
public:
  explicit FirstPaint(int nodes) : nodes_(nodes) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      done_ = true;
      std::printf("painted %d\n", nodes_);
      std::fflush(stdout);
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

private:
  int nodes_;
  bool done_ = false;
};

} // namespace

int main(int argc, char** argv) {
  const int persons = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int groups = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  QApplication app(argc, argv);
  QMainWindow window;
  auto* tree = new QTreeWidget(&window);
  tree->setHeaderHidden(true);
  QList<QTreeWidgetItem*> groupItems;
  for (int g = 0; g < groups; ++g) {
    auto* group = new QTreeWidgetItem(QStringList(QStringLiteral("Group %1").arg(g)));
    for (int p = g; p < persons; p += groups)
      group->addChild(new QTreeWidgetItem(QStringList(QStringLiteral("Person %1").arg(p))));
    groupItems.append(group);
  }
  tree->addTopLevelItems(groupItems);
  tree->sortItems(0, Qt::AscendingOrder);
  window.setCentralWidget(tree);
  FirstPaint painted(groups + persons);
  window.installEventFilter(&painted);
  window.showMaximized();
  std::printf("shown\n");
  std::fflush(stdout);
  return QApplication::exec();
}
