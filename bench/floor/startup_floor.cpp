// The floor of bench_startup: a bare Qt Widgets program, linked with Qt Widgets alone, that shows a
// maximized QMainWindow holding a sorted QTreeWidget of as many groups and persons as the gym's tree
// and writes "painted <nodes>" at its first paint. Arguments: the number of persons and of groups, then
// --exit-at-first-paint to end right there, without the shutdown (for a profile of the start alone).
#include <QApplication>
#include <QMainWindow>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class FirstPaint : public QObject {
public:
  FirstPaint(int nodes, bool exitAtOnce) : nodes_(nodes), exitAtOnce_(exitAtOnce) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      done_ = true;
      std::printf("painted %d\n", nodes_);
      std::fflush(stdout);
      if (exitAtOnce_)
        std::_Exit(0);
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

private:
  int nodes_;
  bool exitAtOnce_;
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
  FirstPaint painted(groups + persons, argc > 3 && std::strcmp(argv[3], "--exit-at-first-paint") == 0);
  window.installEventFilter(&painted);
  window.showMaximized();
  std::printf("shown\n");
  std::fflush(stdout);
  return QApplication::exec();
}
