/*
 * Checks a window for texts that do not fit their widgets and for widgets that cover each other or
 * stick out of a parent. One walk over the visible widgets feeds both checks, and each widget type
 * has its own way to measure the room its text gets. Findings are collected as readable lines, so
 * an empty list means nothing was found. Sizes are taken as they are at the moment of the call, so
 * the window must be shown and laid out first.
 */
#include "support/widget_text_checks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <vector>

#include "support/cut_texts.h"

namespace testsupport {

namespace {

// Gives the class name, followed by the object name when there is one, as in "QLabel title".
QString Name(const QWidget& widget) {
  QString name = QString::fromLatin1(widget.metaObject()->className());
  if (!widget.objectName().isEmpty())
    name += QLatin1Char(' ') + widget.objectName();
  return name;
}

QString Finding(const QWidget& widget, const QString& text, int needs, int has, const char* what = "wide") {
  return QStringLiteral("%1 '%2': needs %3 px %4, has %5")
      .arg(Name(widget), text)
      .arg(needs)
      .arg(QString::fromLatin1(what))
      .arg(has);
}

// The caption as drawn: a mnemonic's '&' is not drawn, "&&" is one '&'.
QString Drawn(QString text) {
  // The double "&&" is parked as a control character while single ones are removed, otherwise both
  // would vanish: "Save && &Close" becomes "Save & Close".
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

// Goes by class name, so no Qt Charts header is needed here.
bool IsChart(const QWidget& widget) { return widget.inherits("QChartView"); }

// Widgets whose children are their own parts, not the window's controls.
bool IsComposite(const QWidget& widget) {
  // A plain QScrollArea is the exception among the scrolling widgets: it holds ordinary controls
  // that need checking, while item views and text editors draw their own contents.
  return IsChart(widget) || qobject_cast<const QComboBox*>(&widget) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr ||
         qobject_cast<const QTabBar*>(&widget) != nullptr ||
         (qobject_cast<const QAbstractScrollArea*>(&widget) != nullptr &&
          qobject_cast<const QScrollArea*>(&widget) == nullptr);
}

// The widgets of the window that are shown, each once, parents before children; a scroll area's
// scrolled widget counts as a child of the area, and the insides of composite widgets are left out.
void Walk(QWidget& widget, const std::function<void(QWidget&)>& visit) {
  visit(widget);
  if (IsComposite(widget))
    return;
  // Goes straight to the content, so the area's viewport and scroll bars are not visited.
  if (auto* scroller = qobject_cast<QScrollArea*>(&widget)) {
    if (QWidget* content = scroller->widget(); content != nullptr && content->isVisible())
      Walk(*content, visit);
    return;
  }
  for (QObject* child : widget.children()) {
    auto* sub = qobject_cast<QWidget*>(child);
    // isVisible is false while a parent is hidden, so nothing is found below a window that was not
    // shown. Child dialogs are windows of their own and are left out.
    if (sub != nullptr && sub->isVisible() && !sub->isWindow())
      Walk(*sub, visit);
  }
}

void CheckLabel(const QLabel& label, QStringList& found) {
  if (label.text().isEmpty() || !label.pixmap().isNull())
    return;
  // The label's margin applies on all four sides, so a margin of 3 takes 6 px from the width and 6
  // from the height.
  const QRect room =
      label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
  const QFontMetrics metrics(label.font());
  const bool rich = label.textFormat() == Qt::RichText ||
                    (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
  QString text = label.text();
  if (rich) {
    // Strips the tags so that only the shown characters are measured: "<b>Total</b>" counts as
    // "Total".
    QTextDocument document;
    document.setHtml(text);
    text = document.toPlainText();
  }
  // Only a label with a buddy draws its mnemonic's '&' as an underline.
  if (label.buddy() != nullptr)
    text = Drawn(text);
  if (label.wordWrap()) {
    // A wrapping label breaks its text to its present width, so only the height can run short.
    const int needed = label.heightForWidth(label.width());
    if (needed > label.height())
      found.append(Finding(label, text, needed, label.height(), "high"));
    return;
  }
  int wide = 0;
  // Without wrapping, the widest line decides the width and the number of lines the height: two
  // lines in a font 15 px high need 30 px.
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (const QString& line : lines)
    wide = std::max(wide, metrics.horizontalAdvance(line));
  if (wide > room.width())
    found.append(Finding(label, text, wide, room.width()));
  const int high = metrics.height() * static_cast<int>(lines.size());
  if (high > room.height())
    found.append(Finding(label, text, high, room.height(), "high"));
}

void CheckLineEdit(const QLineEdit& edit, QStringList& found) {
  // Other echo modes do not show the text itself, so its width would say nothing.
  if (edit.text().isEmpty() || edit.echoMode() != QLineEdit::Normal)
    return;
  // The edit's frame and the two pixels it keeps on each side of its text.
  const int frame =
      edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit) : 0;
  const QMargins margins = edit.textMargins() + edit.contentsMargins();
  // An edit 100 px wide with a frame of 2 and no margins has 100 - 4 - 4 = 92 px for its text.
  const int room = edit.width() - 2 * frame - 4 - margins.left() - margins.right();
  const int wide = QFontMetrics(edit.font()).horizontalAdvance(edit.text());
  if (wide > room)
    found.append(Finding(edit, edit.text(), wide, room));
}

void CheckComboBox(const QComboBox& combo, QStringList& found) {
  if (combo.currentText().isEmpty())
    return;
  // Filled by hand because initStyleOption is protected in QComboBox. The style needs these values
  // to work out the field that is left beside the arrow.
  QStyleOptionComboBox option;
  option.initFrom(&combo);
  option.editable = combo.isEditable();
  option.frame = combo.hasFrame();
  option.currentText = combo.currentText();
  option.currentIcon = combo.itemIcon(combo.currentIndex());
  option.iconSize = combo.iconSize();
  const QRect field =
      combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
  int room = field.width();
  // The icon is drawn inside the field, with 4 px allowed between it and the text: an icon 16 px
  // wide takes 20.
  if (!option.currentIcon.isNull())
    room -= option.iconSize.width() + 4;
  const int wide = QFontMetrics(combo.font()).horizontalAdvance(combo.currentText());
  if (wide > room)
    found.append(Finding(combo, combo.currentText(), wide, room));
}

void CheckGroupBox(const QGroupBox& box, QStringList& found) {
  const QString title = Drawn(box.title());
  if (title.trimmed().isEmpty())
    return;
  const int wide = QFontMetrics(box.font()).horizontalAdvance(title);
  if (wide > box.width())
    found.append(Finding(box, title, wide, box.width()));
}

// Whether a widget clips what it shows of its children: not the content of a scroll area, which scrolls.
bool Scrolled(const QWidget& widget) {
  // A QScrollArea puts its content inside a viewport, so the area is the content's grandparent.
  const QWidget* viewport = widget.parentWidget();
  return viewport != nullptr && qobject_cast<const QScrollArea*>(viewport->parentWidget()) != nullptr;
}

// The first of the widget's parents (up to `root` or a scroll area's content) that shows only part of
// `rect` (in the widget's own coordinates); none when all of it is in view.
const QWidget* CuttingParent(const QWidget& widget, QRect rect, const QWidget& root) {
  const QWidget* child = &widget;
  // Root is still tested as a parent, but nothing above it is. The climb also ends at scrolled
  // content, because what lies outside the view there can be scrolled to.
  while (child != &root && !child->isWindow() && !Scrolled(*child)) {
    const QWidget* parent = child->parentWidget();
    if (parent == nullptr)
      break;
    // Moves the rectangle into the parent's coordinates before comparing: a child 30 px wide at x
    // = 90 reaches to 120 and is cut by a parent 100 px wide.
    rect.translate(child->pos());
    if (!parent->rect().contains(rect))
      return parent;
    child = parent;
  }
  return nullptr;
}

void CheckTabBar(const QTabBar& bar, QStringList& found) {
  const QFontMetrics metrics(bar.font());
  const int space = bar.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &bar);
  for (int i = 0; i < bar.count(); ++i) {
    if (!bar.isTabVisible(i))
      continue;
    const QString text = Drawn(bar.tabText(i));
    const QRect tab = bar.tabRect(i);
    // A tab can lie outside the bar itself when the bar scrolls its tabs, or inside a bar that a
    // parent cuts off. Either way it is reported once and its width is not measured.
    if (!bar.rect().contains(tab) || CuttingParent(bar, tab, *bar.window()) != nullptr) {
      found.append(QStringLiteral("%1 tab '%2': not whole in view").arg(Name(bar), text));
      continue;
    }
    // The style's own padding belongs to the tab: a text of 50 px with a padding of 24 needs 74,
    // and 94 with an icon 16 px wide.
    int wide = metrics.horizontalAdvance(text) + space;
    if (!bar.tabIcon(i).isNull())
      wide += bar.iconSize().width() + 4;
    if (wide > tab.width())
      found.append(Finding(bar, text, wide, tab.width()));
  }
}

// The cells in view: their text against their cell, as the view's delegate measures it.
void CheckItemView(const QAbstractItemView& view, QStringList& found) {
  const QAbstractItemModel* model = view.model();
  if (model == nullptr)
    return;
  const QRect inView = view.viewport()->rect();
  const auto* tree = qobject_cast<const QTreeView*>(&view);
  QStyleOptionViewItem option;
  option.initFrom(&view);
  option.font = view.font();
  // A view without an icon size of its own falls back to the style's small icon size, so that
  // cells with icons are measured at the size they are drawn.
  option.decorationSize = view.iconSize().isValid()
                              ? view.iconSize()
                              : QSize(view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view),
                                      view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view));
  option.features = QStyleOptionViewItem::HasDisplay;
  // A std::function because it calls itself for the children of expanded rows.
  std::function<void(const QModelIndex&)> rows = [&](const QModelIndex& parent) {
    for (int row = 0; row < model->rowCount(parent); ++row) {
      for (int column = 0; column < model->columnCount(parent); ++column) {
        const QModelIndex index = model->index(row, column, parent);
        // Given in viewport coordinates, like inView; it is empty for cells that the view does not
        // lay out, such as hidden ones.
        const QRect cell = view.visualRect(index);
        // Only cells wholly in view: a view scrolls to the others.
        if (cell.isEmpty() || !inView.contains(cell))
          continue;
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
          continue;
        QStyleOptionViewItem cellOption = option;
        cellOption.rect = cell;
        const QSize wanted = view.itemDelegateForIndex(index)->sizeHint(cellOption, index);
        // Height is tested only when the width fits, so a cell gives at most one finding. It uses
        // the cell's own font when the model supplies one.
        if (wanted.width() > cell.width())
          found.append(Finding(view, text, wanted.width(), cell.width()));
        else if (QFontMetrics(index.data(Qt::FontRole).isValid() ? index.data(Qt::FontRole).value<QFont>()
                                                                 : view.font())
                     .height() > cell.height())
          found.append(Finding(view, text, QFontMetrics(view.font()).height(), cell.height(), "high"));
      }
      const QModelIndex first = model->index(row, 0, parent);
      // Rows under a collapsed item are not on screen, so the descent stops there. Children hang
      // from the index in column 0.
      if (tree != nullptr && tree->isExpanded(first))
        rows(first);
    }
  };
  rows(view.rootIndex());
  std::vector<const QHeaderView*> headers;
  // A tree has one header and a table two; other views add none.
  if (tree != nullptr)
    headers.push_back(tree->header());
  else if (const auto* table = qobject_cast<const QTableView*>(&view))
    headers = {table->horizontalHeader(), table->verticalHeader()};
  for (const QHeaderView* header : headers)
    if (header->isVisible())
      for (const QString& caption : cutHeaderCaptions(*header))
        found.append(QStringLiteral("%1 header '%2': cut").arg(Name(view), caption));
}

// Widgets that the window's layouts place (not a scroll area's or a tab widget's own parts).
bool IsPlaced(const QWidget& widget) {
  const QWidget* parent = widget.parentWidget();
  if (parent == nullptr || widget.isWindow())
    return false;
  // Qt gives its internal helper widgets names that begin with "qt_".
  if (widget.objectName().startsWith(QStringLiteral("qt_")))
    return false;
  // Pages of a stack share the same area, and a tab widget arranges its bar and pages itself, so
  // overlaps there are intended.
  return qobject_cast<const QStackedWidget*>(parent) == nullptr &&
         qobject_cast<const QTabWidget*>(parent) == nullptr &&
         parent->objectName() != QStringLiteral("qt_scrollarea_viewport");
}

} // namespace

QStringList cutTexts(QWidget& root) {
  QStringList found;
  Walk(root, [&](QWidget& widget) {
    // The walk still visits the chart widget itself, although it skips its insides.
    if (IsChart(widget))
      return;
    if (auto* label = qobject_cast<QLabel*>(&widget))
      CheckLabel(*label, found);
    else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
      // captionCut alone decides; the size hint only supplies the number for the message.
      if (!button->text().isEmpty() && captionCut(*button))
        found.append(Finding(*button, Drawn(button->text()), button->sizeHint().width(), button->width()));
    } else if (auto* edit = qobject_cast<QLineEdit*>(&widget))
      CheckLineEdit(*edit, found);
    else if (auto* combo = qobject_cast<QComboBox*>(&widget))
      CheckComboBox(*combo, found);
    else if (auto* box = qobject_cast<QGroupBox*>(&widget))
      CheckGroupBox(*box, found);
    else if (auto* bar = qobject_cast<QTabBar*>(&widget))
      CheckTabBar(*bar, found);
    else if (auto* view = qobject_cast<QAbstractItemView*>(&widget))
      CheckItemView(*view, found);
  });
  return found;
}

QStringList overlappingWidgets(QWidget& root) {
  QStringList found;
  Walk(root, [&](QWidget& widget) {
    if (&widget == &root || !IsPlaced(widget))
      return;
    const QWidget* parent = widget.parentWidget();
    // The rectangle is in the widget's own coordinates, as CuttingParent expects.
    if (const QWidget* cutting = CuttingParent(widget, widget.rect(), root))
      found.append(QStringLiteral("%1 sticks out of %2").arg(Name(widget), Name(*cutting)));
    // Each pair once: against the shown siblings after it.
    bool after = false;
    // For siblings A and B, the visit to A finds B behind it, while the visit to B passes A before
    // the flag is set. The list also holds objects that are not widgets, such as layouts, which
    // the cast filters out.
    for (QObject* child : parent->children()) {
      if (child == &widget) {
        after = true;
        continue;
      }
      auto* other = qobject_cast<QWidget*>(child);
      if (!after || other == nullptr || !other->isVisible() || !IsPlaced(*other))
        continue;
      // Both geometries are in the same parent's coordinates. Widgets that merely touch do not
      // intersect: one 50 px wide at x = 0 ends at pixel 49, and its neighbour may start at 50.
      if (widget.geometry().intersects(other->geometry()))
        found.append(QStringLiteral("%1 lies over %2").arg(Name(widget), Name(*other)));
    }
  });
  return found;
}

// Lists the cut texts first, then the overlaps; a widget with both problems appears in both parts.
QStringList unreadableTexts(QWidget& root) { return cutTexts(root) + overlappingWidgets(root); }

} // namespace testsupport
