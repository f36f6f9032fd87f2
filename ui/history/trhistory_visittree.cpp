// The history's visit tree: a node per visit, its exercises made when it is first opened, and the
// pictures of the tree and the tabs.
#include "ui/history/trhistory_frm.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

#include "ui/history/trhistory_pagekit.h"
#include "ui/main/exceptionboundary.h"

using namespace trhistory;

namespace {

// Set on a visit node once its exercise nodes are made.
constexpr int ExercisesMadeRole = Qt::UserRole + 2;

// A visit's node in the tree. Its entry, picture and visit ID are answered from the node's own fields
// rather than stored as values of roles: a long history makes one node per visit on every opening.
// Everything else (the mark that the exercise nodes are made) is kept as item data.
class VisitNode : public QTreeWidgetItem {
public:
  VisitNode(const QString& text, int visitID, bool loggedOut)
      : QTreeWidgetItem(QTreeWidgetItem::UserType), text_(text), visitID_(visitID), loggedOut_(loggedOut) {}

  QVariant data(int column, int role) const override {
    if (column == 0) {
      switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        return text_;
      case Qt::DecorationRole:
        return HistoryImage(loggedOut_ ? 1 : 2);
      case VisitIDRole:
        return visitID_;
      default:
        break;
      }
    }
    return QTreeWidgetItem::data(column, role);
  }

private:
  QString text_;
  int visitID_;
  bool loggedOut_;
};

QIcon drawHistoryImage(int index) {
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto disc = [&](const QColor& colour) {
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
  };
  switch (index) {
  case 1: // logged in and out: a closed door
    painter.setPen(QColor(0, 90, 0));
    painter.setBrush(QColor(90, 170, 90));
    painter.drawRect(QRectF(3.5, 1.5, 9, 13));
    break;
  case 2: // not logged out: an open door
    painter.setPen(QColor(150, 60, 0));
    painter.setBrush(QColor(240, 170, 60));
    painter.drawRect(QRectF(3.5, 1.5, 9, 13));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(6.5, 3.5, 4, 9));
    break;
  case 3: // not performed
    disc(QColor(200, 200, 200));
    break;
  case 4: // underperformed
    disc(QColor(220, 50, 40));
    break;
  case 5: // fullperformed
    disc(QColor(40, 170, 60));
    break;
  case 6: // overperformed
    disc(QColor(40, 90, 220));
    break;
  case 7: // the strength tab: a dumbbell
    painter.setPen(QPen(QColor(60, 60, 60), 2));
    painter.drawLine(QPointF(3, 8), QPointF(13, 8));
    painter.fillRect(QRectF(1, 4, 3, 8), QColor(60, 60, 60));
    painter.fillRect(QRectF(12, 4, 3, 8), QColor(60, 60, 60));
    break;
  case 8: // a bike exercise: a wheel
    painter.setPen(QPen(QColor(30, 30, 150), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    painter.drawLine(QPointF(8, 3), QPointF(8, 13));
    painter.drawLine(QPointF(3, 8), QPointF(13, 8));
    break;
  default:
    break;
  }
  return QIcon(picture);
}

} // namespace

// The pictures are drawn once: a long history shows thousands of nodes with the same eight pictures.
QIcon HistoryImage(int index) {
  constexpr int kPictures = 9;
  if (index < 0 || index >= kPictures)
    return drawHistoryImage(index);
  // Never destroyed: pixmaps must not outlive the application object at exit.
  static auto* const pictures = [] {
    auto* drawn = new std::array<QIcon, kPictures>;
    for (int i = 0; i < kPictures; ++i)
      (*drawn)[i] = drawHistoryImage(i);
    return drawn;
  }();
  return (*pictures)[index];
}

int PlannedExerciseImage(const ExerciseOnCard& planned) {
  if (!planned.Performed)
    return 3;
  switch (planned.Performed->Rating) {
  case HistoryUnder:
    return 4;
  case HistoryFull:
    return 5;
  default:
    return 6;
  }
}

QWidget* TTrainingHistoryForm::buildVisitsPanel() {
  auto* panel = new QGroupBox(QStringLiteral("Visits in the Gym"));
  panel->setObjectName(QStringLiteral("VisitsPanel"));
  auto* column = new QVBoxLayout(panel);
  VisitsTreeView = new QTreeWidget;
  VisitsTreeView->setObjectName(QStringLiteral("VisitsTreeView"));
  VisitsTreeView->setAccessibleName(QStringLiteral("Visits in the Gym"));
  VisitsTreeView->setHeaderHidden(true);
  // Every node is one line with a picture: the view need not measure each of a long history's nodes.
  VisitsTreeView->setUniformRowHeights(true);
  VisitsTreeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  VisitsTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  VisitsTreeView->setExpandsOnDoubleClick(false); // a double click opens the visit instead
  VisitsTreeView->setMinimumWidth(230);
  VisitsTreeView->installEventFilter(this);
  connect(VisitsTreeView, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem* item) { Guarded([&] { FillVisitExercises(item); }); });
  connect(VisitsTreeView, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem*, int) { Guarded([this] { OpenSelectedVisit(); }); });
  column->addWidget(VisitsTreeView, 1);

  const auto legend = [](const QString& title, const std::vector<std::pair<int, QString>>& rows) {
    auto* box = new QGroupBox(title);
    auto* grid = new QGridLayout(box);
    int r = 0;
    for (const auto& [image, text] : rows) {
      auto* picture = new QLabel;
      picture->setPixmap(HistoryImage(image).pixmap(16, 16));
      picture->setAccessibleName(text);
      grid->addWidget(picture, r / 2, (r % 2) * 2);
      grid->addWidget(new QLabel(text), r / 2, (r % 2) * 2 + 1);
      ++r;
    }
    return box;
  };
  column->addWidget(
      legend(QStringLiteral(" Visits  "),
             {{1, QStringLiteral("Logged in && out").replace(QStringLiteral("&&"), QStringLiteral("&"))},
              {2, QStringLiteral("Not logged out")}}));
  column->addWidget(legend(QStringLiteral(" Qel Exercises  "), {{6, QStringLiteral("Overperformed")},
                                                                {5, QStringLiteral("Fullperformed")},
                                                                {4, QStringLiteral("Underperformed")},
                                                                {3, QStringLiteral("Not performed")}}));
  return panel;
}

const QString& TTrainingHistoryForm::visitText(const VisitData& visit) {
  auto [entry, added] = visitTexts_.try_emplace(visit.VisitID);
  if (added)
    entry->second = VisitEntryText(visit);
  return entry->second;
}

void TTrainingHistoryForm::FillVisitsTree() {
  VisitsTreeView->setUpdatesEnabled(false);
  VisitsTreeView->clear();
  // A visit's exercises become nodes when the visit is first expanded (FillVisitExercises): a long
  // history holds thousands of them, and most visits are never opened.
  std::vector<int> withExercises;
  withExercises.reserve(history_->PlannedExercises.size() + history_->MonarkExercises.size());
  const VisitData* last = nullptr; // a visit's exercises lie together: its record is read once
  for (const ExerciseOnCard& planned : history_->PlannedExercises) {
    if (!planned.Visit || planned.Visit == last)
      continue;
    last = planned.Visit;
    if (withExercises.empty() || withExercises.back() != last->VisitID)
      withExercises.push_back(last->VisitID);
  }
  for (const auto& [visitID, bikes] : history_->MonarkExercises)
    if (!bikes.empty())
      withExercises.push_back(visitID);
  std::sort(withExercises.begin(), withExercises.end());
  QList<QTreeWidgetItem*> nodes;
  nodes.reserve(static_cast<qsizetype>(history_->Visits.size()));
  for (const VisitData& visit : history_->Visits) {
    auto* node = new VisitNode(visitText(visit), visit.VisitID, visit.Logout != 0);
    node->setChildIndicatorPolicy(
        std::binary_search(withExercises.begin(), withExercises.end(), visit.VisitID)
            ? QTreeWidgetItem::ShowIndicator
            : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    nodes.append(node);
  }
  VisitsTreeView->addTopLevelItems(nodes);
  VisitsTreeView->setUpdatesEnabled(true);
}

void TTrainingHistoryForm::FillVisitExercises(QTreeWidgetItem* visitNode) {
  if (!visitNode || visitNode->parent() || visitNode->data(0, ExercisesMadeRole).toBool())
    return;
  visitNode->setData(0, ExercisesMadeRole, true);
  const int visitID = visitNode->data(0, VisitIDRole).toInt();
  // Exercise nodes only show what a visit held: they are never selected.
  QList<QTreeWidgetItem*> children;
  const auto child = [&](const QString& text, int image) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setIcon(0, HistoryImage(image));
    item->setFlags(Qt::ItemIsEnabled);
    item->setData(0, VisitIDRole, visitID);
    children.append(item);
  };
  for (const ExerciseOnCard& planned : history_->PlannedExercises)
    if (planned.Visit && planned.Visit->VisitID == visitID)
      child(planned.Name, PlannedExerciseImage(planned));
  if (const auto bikes = history_->MonarkExercises.find(visitID); bikes != history_->MonarkExercises.end())
    for (const Monark_History_Exercise& bike : bikes->second)
      child(bike.ExerciseName, 8);
  visitNode->addChildren(children);
}
