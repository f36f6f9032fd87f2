#pragma once

// What the history window's pages share: the visit ID on the items of its lists and tree, chart views
// that show a chart model, and the controls the pages are laid out with.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtCore/qnamespace.h>

class QChartView;
class QComboBox;
class QGridLayout;
class QTreeWidget;

namespace platform {
struct ChartModel;
}

namespace trhistory {

inline constexpr int VisitIDRole = Qt::UserRole + 1;

// Shows a chart built from the model in the view. A view not made yet (its page never shown) shows
// the model when it is made.
void showModel(QChartView* view, const platform::ChartModel& model);

QChartView* newChartView(const QString& name, const QString& accessibleName);

QComboBox* labelledCombo(QGridLayout* grid, int row, const QString& caption, const QString& name);

QTreeWidget* listView(const QString& name, const QStringList& columns, const QList<int>& widths);

} // namespace trhistory
