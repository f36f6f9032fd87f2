/*
 * Shows the groups and their persons as a two-level tree, a single shared widget moved between
 * panels, and runs the edits started from it. Rows read from the database become nodes carrying
 * their keys; a selection change refreshes the person's flags and posts a notice to the main
 * window and the browser. Edits, removals and moves write to the database first and touch the
 * nodes only after that succeeds. New and renamed nodes stay where they are until SortTree runs. A
 * dragged person's key is remembered at the mouse press, and the move itself is queued until the
 * drop has been handled.
 */
#include "ui/main/qeldbtree.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <optional>

#include "core/config/registryprefs.h"
#include "core/config/strtable.h"
#include "core/data/dmform.h"
#include "core/data/qeldberror.h"
#include "core/data/users.h"
#include "platform/db.h"
#include "platform/messagebox.h"
#include "ui/main/accessguard.h"
#include "ui/main/browseractions.h"
#include "ui/main/editgroup_frm.h"
#include "ui/main/editperson_frm.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/exchangegate.h"
#include "ui/main/mainform_frm.h"
#include "ui/main/privatemessages.h"
#include "ui/main/selectsupervisor_frm.h"
#include "ui/main/standardicon.h"
#include "ui/main/waitcursor.h"
#include "ui/reports/modalrunner.h"

QELDBTreeView* g_DBTreeView = nullptr;

namespace {

// The closer lives in a function-local static, so it is constructed at first use and can be set at
// any time, even before the tree exists.
PersonWindowsCloser& personWindowsCloser() {
  static PersonWindowsCloser closer;
  return closer;
}

// Without an installed closer there is nothing to close and the answer is true; a false answer
// makes RemovePerson stop before it touches the database.
bool ClosePersonWindows(const QString& personID) {
  const PersonWindowsCloser& closer = personWindowsCloser();
  return !closer || closer(personID);
}

} // namespace

// Replaces the closer set before; an empty function takes it away again.
void SetPersonWindowsCloser(PersonWindowsCloser closer) { personWindowsCloser() = std::move(closer); }

namespace {

constexpr int kDragThreshold = 10;

QString PersonText(const QString& lastName, const QString& firstName) {
  return lastName + QLatin1Char(' ') + firstName;
}

// A failure of the data layer, shown the way the tree shows every failed write.
void ShowFailure(const QString& text) {
  platform::ShowMessage(text, platform::MsgIcon::None, platform::MbOk, platform::MbOk);
}

// Draws the mark of a selected node: a navy ring filled white with a navy dot inside. The
// half-pixel offsets centre both circles in the 16 by 16 picture: 2.5 + 11 / 2 = 8 and 5.5 + 5 / 2
// = 8.
QPixmap SelectedNodePixmap() {
  QPixmap selected(16, 16);
  selected.fill(Qt::transparent);
  QPainter painter(&selected);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0, 0, 128), 1.5));
  painter.setBrush(QColor(255, 255, 255));
  painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
  painter.setBrush(QColor(0, 0, 128));
  painter.drawEllipse(QRectF(5.5, 5.5, 5, 5));
  return selected;
}

QIcon NodeIcon(QStyle::StandardPixmap standard) {
  // The node's own picture, and the picture of a selected node while it is selected.
  QIcon icon = DeferredStandardIcon(QApplication::style(), standard);
  // With a picture of its own for the Selected mode, the icon changes with the selection at paint
  // time, and no code has to swap icons when another node is selected.
  icon.addPixmap(SelectedNodePixmap(), QIcon::Selected, QIcon::Off);
  return icon;
}

// Built once, at the first group node, and shared by the nodes after it. It asks the application
// for its style, so a QApplication must exist by then.
const QIcon& GroupIcon() {
  static const QIcon icon = NodeIcon(QStyle::SP_DirIcon);
  return icon;
}

const QIcon& PersonIcon() {
  static const QIcon icon = NodeIcon(QStyle::SP_FileIcon);
  return icon;
}

// Puts the tree into the panel's layout. A null panel is accepted and leaves the tree where it is;
// an existing layout is kept with its margins, and a tree already in it is not added a second
// time.
void PlaceIn(QWidget* tree, QWidget* panel) {
  if (panel == nullptr) {
    return;
  }
  if (panel->layout() == nullptr) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  if (panel->layout()->indexOf(tree) < 0) {
    panel->layout()->addWidget(tree);
  }
}

} // namespace

// --- QELDBTreeNode ---------------------------------------------------------

QELDBTreeNode::QELDBTreeNode(int type) : QTreeWidgetItem(type) {}

// Gives the picture for one of the image indexes that the nodes keep under Qt::UserRole; an
// unknown index gives a null pixmap.
QPixmap QELDBTreeNode::Image(int index) {
  switch (index) {
  case SelectedImage:
    return SelectedNodePixmap();
  case GroupImage:
    return GroupIcon().pixmap(16, 16);
  case PersonImage:
    return PersonIcon().pixmap(16, 16);
  default:
    return {};
  }
}

// The node belongs to the caller until it is added to a tree. Its flags let it take drops but not
// be dragged, so groups stay at the top level.
QELDBTreeNode* QELDBTreeNode::MakeGroup(const QString& text, const QString& groupID) {
  auto* node = new QELDBTreeNode(GroupType);
  node->group_ = std::make_unique<DBNodesInfo::GroupNodeInfo>();
  node->group_->GroupID = groupID;
  node->setText(0, text);
  node->setIcon(0, GroupIcon());
  node->setData(0, Qt::UserRole, GroupImage);
  node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled);
  return node;
}

QELDBTreeNode* QELDBTreeNode::MakePerson(const QString& text, const QString& personID) {
  auto* node = new QELDBTreeNode(PersonType);
  node->person_ = std::make_unique<DBNodesInfo::PersonNodeInfo>();
  node->person_->PersonID = personID;
  // The data points back to its node. The link stays valid when MovePerson puts the person under
  // another group, because the same node object is moved, not a copy.
  node->person_->Node = node;
  node->setText(0, text);
  node->setIcon(0, PersonIcon());
  node->setData(0, Qt::UserRole, PersonImage);
  // The opposite of a group's flags: a person can be dragged but takes no drop.
  node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
  return node;
}

// The order used by sortItems. While SortTree runs, both nodes hold a cached text and perhaps a
// collation key, and these are compared; otherwise the visible texts go through the tree's
// collator. A node outside a tree has no collator and falls back to plain QString order.
bool QELDBTreeNode::operator<(const QTreeWidgetItem& other) const {
  // The type is checked before the cast, since the other item arrives as a plain QTreeWidgetItem
  // and only these two types are known to be QELDBTreeNode.
  if (sortText_ && (other.type() == GroupType || other.type() == PersonType)) {
    const auto& otherNode = static_cast<const QELDBTreeNode&>(other);
    if (otherNode.sortText_) {
      if (sortText_->key && otherNode.sortText_->key)
        return sortText_->key->compare(*otherNode.sortText_->key) < 0;
      if (const auto* tree = qobject_cast<const QELDBTreeView*>(treeWidget()))
        return tree->TextLess(sortText_->text, otherNode.sortText_->text);
    }
  }
  if (const auto* tree = qobject_cast<const QELDBTreeView*>(treeWidget())) {
    return tree->TextLess(text(0), other.text(0));
  }
  return text(0) < other.text(0);
}

// --- QELDBTreeView ---------------------------------------------------------

namespace {

// Draws the hot node (the one under the pointer while the right button is held) underlined in the
// palette's link colour, the way a hot-tracking tree marks the node that a right click is aimed at.
class HotTrackDelegate : public QStyledItemDelegate {
public:
  HotTrackDelegate(QObject* parent, std::function<bool(const QModelIndex&)> isHot)
      : QStyledItemDelegate(parent), isHot_(std::move(isHot)) {}

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // The question is asked at each paint, so moving the mark needs no change to the items, only a
    // repaint of the rows concerned.
    if (!isHot_(index))
      return;
    option->font.setUnderline(true);
    option->state |= QStyle::State_MouseOver;
    // A selected row keeps its highlight text colour, as the link colour could be unreadable on
    // the highlight; the underline alone marks it as hot.
    if (!(option->state & QStyle::State_Selected)) {
      option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Link));
    }
  }

private:
  std::function<bool(const QModelIndex&)> isHot_;
};

} // namespace

// The panel counts only for the call that creates the tree; later calls return the same tree
// wherever it is now. Use AttachTo to move it.
QELDBTreeView* QELDBTreeView::Instance(QWidget* ownerPanel) {
  if (g_DBTreeView == nullptr) {
    g_DBTreeView = new QELDBTreeView(ownerPanel);
  }
  return g_DBTreeView;
}

// The destructor resets the global pointer, so a second call deletes null, which does nothing, and
// a later Instance call builds a new tree.
void QELDBTreeView::DestroyInstance() { delete g_DBTreeView; }

QELDBTreeView::QELDBTreeView(QWidget* ownerPanel) : QTreeWidget(ownerPanel) {
  setObjectName(QStringLiteral("DBTreeView"));
  setAccessibleName(QStringLiteral("Groups and persons"));
  setColumnCount(1);
  setHeaderHidden(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::CopyAction);
  // The distance is a setting of the whole application, so other widgets that start drags use
  // these 10 pixels too.
  QApplication::setStartDragDistance(kDragThreshold);
  // The selection is hidden while the tree has no focus.
  QPalette colours = palette();
  colours.setColor(QPalette::Inactive, QPalette::Highlight,
                   colours.color(QPalette::Inactive, QPalette::Base));
  colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   colours.color(QPalette::Inactive, QPalette::Text));
  setPalette(colours);
  connect(this, &QTreeWidget::itemSelectionChanged, this,
          [this] { Guarded([this] { OnSelectionChanged(); }); });
  connect(this, &QTreeWidget::itemCollapsed, this, [this] { viewport()->update(); });
  setItemDelegate(new HotTrackDelegate(this, [this](const QModelIndex& index) {
    return hotTracking_ && index.isValid() && index == hotIndex_;
  }));
  PlaceIn(this, ownerPanel);
}

// The notices are cut off before the items are cleared, because a selection change during
// destruction would run OnSelectionChanged on a half-destroyed tree. The global pointer is reset
// here, not in DestroyInstance, so it is also right when a parent widget deletes the tree.
QELDBTreeView::~QELDBTreeView() {
  // The items go with the widget; no selection notice is posted for them.
  disconnect(this, &QTreeWidget::itemSelectionChanged, this, nullptr);
  blockSignals(true);
  clear();
  if (g_DBTreeView == this) {
    g_DBTreeView = nullptr;
  }
}

// A null main window makes the notices go to MainForm instead; a null browser means that no
// browser is told.
void QELDBTreeView::SetNoticeReceivers(QObject* mainWindow, QObject* browser) {
  mainReceiver_ = mainWindow;
  browserReceiver_ = browser;
}

void QELDBTreeView::SetTrainingInfoOpener(std::function<void()> open) { openTrainingInfo_ = std::move(open); }

void QELDBTreeView::OpenDatabase(const QString& alias) {
  {
    WaitCursor cursor;
    DMForm->ConnectToAlias(alias);
  }
  LoadTree();
}

// The signals are blocked while the items go, then one notice of an empty selection is posted, so
// the receivers hear of the change once. A tree that is already empty posts nothing.
void QELDBTreeView::ClearNodes() {
  if (topLevelItemCount() == 0) {
    return;
  }
  {
    const QSignalBlocker blocker(this);
    clear();
  }
  NotifyTreeSelection(nullptr);
}

// Rebuilds the tree from the database. When the query gives no row, the tree stays empty and the
// tables are not activated.
void QELDBTreeView::LoadTree() {
  ClearNodes();
  TTreeQuery& query = DMForm->BaseQuery;
  query.Open();
  if (!query.Next()) {
    query.Close();
    return;
  }
  {
    WaitCursor cursor;
    DMForm->SetTablesActive(true);
    // Closes the query and deactivates the tables on every way out of the block, including an
    // exception from a read.
    struct Closing {
      TTreeQuery& query;
      ~Closing() {
        query.Close();
        DMForm->SetTablesActive(false);
      }
    } closing{query};

    // The rows of one group come together (the query is ordered by the group's key). Nodes not
    // yet in the tree are freed when a read fails.
    QList<QTreeWidgetItem*> groups;
    struct Pending {
      QList<QTreeWidgetItem*>& nodes;
      ~Pending() { qDeleteAll(nodes); }
    } pending{groups};
    QELDBTreeNode* group = nullptr;
    do {
      const QELDB::TreeRow& row = query.Row();
      // A new group node starts when the group key changes. The rows (G1, P1), (G1, P2), (G2, no
      // person) give two groups, the first with two persons and the second empty. This relies on
      // the query's order: a key that came back later would make a second node for the same group.
      if (group == nullptr || row.GroupID != group->GroupInfo()->GroupID) {
        group = QELDBTreeNode::MakeGroup(row.GroupName, row.GroupID);
        groups.append(group);
      }
      // A group without persons still comes as one row, with an empty person key; it gets its
      // group node and no child.
      if (!row.PersonID.isEmpty()) {
        group->addChild(QELDBTreeNode::MakePerson(PersonText(row.LastName, row.FirstName), row.PersonID));
      }
    } while (query.Next());
    // The nodes are added in one step, and the tree then owns them. Clearing the list right after
    // keeps Pending from deleting nodes that are in use.
    addTopLevelItems(groups);
    groups.clear();
  }
  SortTree();
}

// Sorts the groups and the persons within each group by their texts, in the order of the default
// locale. It must be called after adding or renaming nodes, since those leave the node at its old
// place.
void QELDBTreeView::SortTree() {
  // The collator is made anew at each sort, so a changed default locale takes effect here;
  // TextLess uses the same collator afterwards.
  collator_ = QCollator(QLocale());
  // Each node's text, and its collation key, is taken once for the sort instead of at every
  // comparison. The C locale compares the texts as they are.
  const bool withKeys = collator_.locale().language() != QLocale::C;
  std::vector<QELDBTreeNode*> nodes;
  nodes.reserve(size_t(NodeCount()));
  const auto take = [&nodes](QTreeWidgetItem* item) {
    if (item->type() == QELDBTreeNode::GroupType || item->type() == QELDBTreeNode::PersonType)
      nodes.push_back(static_cast<QELDBTreeNode*>(item));
  };
  for (int g = 0; g < topLevelItemCount(); ++g) {
    QTreeWidgetItem* group = topLevelItem(g);
    take(group);
    for (int p = 0; p < group->childCount(); ++p)
      take(group->child(p));
  }
  for (QELDBTreeNode* node : nodes) {
    QString text = node->text(0);
    std::optional<QCollatorSortKey> key;
    if (withKeys)
      key.emplace(collator_.sortKey(text));
    node->sortText_.emplace(QELDBTreeNode::SortText{std::move(text), std::move(key)});
  }
  sortItems(0, Qt::AscendingOrder);
  // The cached texts must not outlive the sort: operator< prefers them to the visible text, so
  // after a rename it would compare the old name.
  for (QELDBTreeNode* node : nodes)
    node->sortText_.reset();
  viewport()->update();
}

bool QELDBTreeView::TextLess(const QString& left, const QString& right) const {
  return collator_.compare(left, right) < 0;
}

// Moves the one tree into another panel. The selection is announced again even when the panel is
// null or unchanged, so that whoever now shows the tree can set itself up for the selected node.
void QELDBTreeView::AttachTo(QWidget* panel) {
  if (panel != nullptr && parentWidget() != panel) {
    setParent(panel);
    PlaceIn(this, panel);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    show();
  }
  if (QELDBTreeNode* node = SelectedNode()) {
    NotifyTreeSelection(node);
  }
}

QELDBTreeNode* QELDBTreeView::SelectedNode() const {
  const QList<QTreeWidgetItem*> items = selectedItems();
  return items.isEmpty() ? nullptr : Node(items.first());
}

// The person's flags are read before the notice, because NotifyTreeSelection sends the flags held
// by the node.
void QELDBTreeView::OnSelectionChanged() {
  QELDBTreeNode* node = SelectedNode();
  if (node != nullptr && node->IsPerson() && DMForm != nullptr) {
    DMForm->GetPersonFlags(*node->PersonInfo());
  }
  NotifyTreeSelection(node);
}

// Posts what kind of node the item is, with flags that depend on the kind: a person's own flags,
// or for a group 1 when it has persons and 0 when it is empty. A group with three persons thus
// posts 1. A null item posts SelectionNothing with 0.
void QELDBTreeView::NotifyTreeSelection(QTreeWidgetItem* item) {
  int kind = SelectionNothing;
  qint64 flags = 0;
  if (QELDBTreeNode* node = Node(item)) {
    if (node->IsPerson()) {
      kind = SelectionPerson;
      flags = node->PersonInfo()->Flags();
    } else {
      kind = SelectionGroup;
      flags = node->childCount() > 0 ? 1 : 0;
    }
  }
  QObject* mainWindow = mainReceiver_ ? mainReceiver_.data() : static_cast<QObject*>(MainForm);
  if (mainWindow != nullptr) {
    PostPrivateMessage(mainWindow, WM_TREE_SELECTION, kind, flags);
  }
  if (browserReceiver_) {
    PostPrivateMessage(browserReceiver_, WM_TREE_SELECTION, kind, flags);
  }
}

void QELDBTreeView::OpenSelectedPersonTrainingInfo(QTreeWidgetItem* item) {
  QELDBTreeNode* node = Node(item);
  if (node != nullptr && node->IsPerson() && openTrainingInfo_) {
    openTrainingInfo_();
  }
}

// Gives the group that an item stands for: a group is its own answer, a person gives its parent.
// Null comes back as null, so the result of SelectedNode can be passed in unchecked.
QELDBTreeNode* QELDBTreeView::GroupNodeOf(QTreeWidgetItem* item) {
  QELDBTreeNode* node = Node(item);
  if (node == nullptr) {
    return nullptr;
  }
  return node->IsGroup() ? node : Node(node->parent());
}

// Counts the two levels the tree has; deeper children would not be counted.
int QELDBTreeView::NodeCount() const {
  int count = topLevelItemCount();
  for (int i = 0; i < topLevelItemCount(); ++i) {
    count += topLevelItem(i)->childCount();
  }
  return count;
}

// --- lookups -----------------------------------------------------------------

QString QELDBTreeView::GetSelectedGroupName() {
  QELDBTreeNode* group = GroupNodeOf(SelectedNode());
  if (group == nullptr) {
    throw QELDBError(LoadStr(10032));
  }
  return group->text(0);
}

QString QELDBTreeView::GetSelectedGroupID() {
  QELDBTreeNode* group = GroupNodeOf(SelectedNode());
  if (group == nullptr) {
    throw QELDBError(LoadStr(10033));
  }
  return group->GroupInfo()->GroupID;
}

// Raises QELDBError when nothing or a group is selected, unlike GetSelectedPersonName, which
// answers with an empty text in the same cases.
QString QELDBTreeView::GetSelectedPersonID() {
  QELDBTreeNode* node = SelectedNode();
  if (node == nullptr || !node->IsPerson()) {
    throw QELDBError(QStringLiteral("oops. the hot track bug"));
  }
  return node->PersonInfo()->PersonID;
}

QString QELDBTreeView::GetSelectedPersonName() {
  QELDBTreeNode* node = SelectedNode();
  return node != nullptr && node->IsPerson() ? node->text(0) : QString();
}

DBNodesInfo::PersonNodeInfo* QELDBTreeView::GetSelectedPersonNode() {
  QELDBTreeNode* node = SelectedNode();
  return node != nullptr ? node->PersonInfo() : nullptr;
}

// Searches all groups in tree order and gives the first match or null. The key is the way to find
// a node again after a dialog or a queued call, when a kept pointer might be stale.
QTreeWidgetItem* QELDBTreeView::FindPersonItem(const QString& personID) const {
  for (int g = 0; g < topLevelItemCount(); ++g) {
    QTreeWidgetItem* group = topLevelItem(g);
    for (int p = 0; p < group->childCount(); ++p) {
      QELDBTreeNode* node = Node(group->child(p));
      if (node->IsPerson() && node->PersonInfo()->PersonID == personID) {
        return node;
      }
    }
  }
  return nullptr;
}

QTreeWidgetItem* QELDBTreeView::FindGroupItem(const QString& groupID) const {
  for (int g = 0; g < topLevelItemCount(); ++g) {
    QELDBTreeNode* node = Node(topLevelItem(g));
    if (node->IsGroup() && node->GroupInfo()->GroupID == groupID) {
      return node;
    }
  }
  return nullptr;
}

// When the person is not in the tree, the text is left untouched and the selection stays. With
// select set, making the item current also runs the selection handling and its notices.
bool QELDBTreeView::FindPersonText(const QString& personID, QString& text, bool select) {
  QTreeWidgetItem* item = FindPersonItem(personID);
  if (item == nullptr) {
    return false;
  }
  text = item->text(0);
  if (select) {
    setCurrentItem(item);
  }
  return true;
}

DBNodesInfo::PersonNodeInfo* QELDBTreeView::FindPersonNode(const QString& personID) {
  QTreeWidgetItem* item = FindPersonItem(personID);
  return item != nullptr ? Node(item)->PersonInfo() : nullptr;
}

// Appends to the list without clearing it, in the order in which the tree shows the groups.
void QELDBTreeView::ListGroups(std::vector<TreeGroupEntry>& groups) const {
  for (int g = 0; g < topLevelItemCount(); ++g) {
    QELDBTreeNode* node = Node(topLevelItem(g));
    if (node->IsGroup()) {
      groups.push_back({node->text(0), node->GroupInfo()->GroupID});
    }
  }
}

// The node goes to the end, unsorted and unselected; the caller selects it and calls SortTree if
// it needs to.
QELDBTreeNode* QELDBTreeView::AddGroupNode(const QString& text, const QString& groupID) {
  QELDBTreeNode* node = QELDBTreeNode::MakeGroup(text, groupID);
  addTopLevelItem(node);
  return node;
}

QELDBTreeNode* QELDBTreeView::AddPersonNode(QTreeWidgetItem* groupNode, const QString& text,
                                            const QString& personID) {
  QELDBTreeNode* node = QELDBTreeNode::MakePerson(text, personID);
  groupNode->addChild(node);
  return node;
}

// --- editing -------------------------------------------------------------------

void QELDBTreeView::EditGroup(bool isNew) {
  QELDB::GroupInfo group;
  QString groupID;
  if (!isNew) {
    QELDBTreeNode* groupNode = GroupNodeOf(SelectedNode());
    if (groupNode == nullptr) {
      return;
    }
    groupID = groupNode->GroupInfo()->GroupID;
    DMForm->ReadGroupInfo(groupID, group);
  }
  TEditGroupForm dialog(this, group, isNew);
  dialog.setWindowTitle(LoadStr(isNew ? 10180 : 10181));
  if (RunModal(dialog) == QDialog::Accepted) {
    try {
      if (isNew) {
        group.ID = DMForm->NewID(0);
        DMForm->InsertGroup(group);
        setCurrentItem(AddGroupNode(group.Name, group.ID));
      } else {
        DMForm->UpdateGroup(group);
        // The node is looked up again by its key, so no node pointer is held across the dialog.
        if (QTreeWidgetItem* node = FindGroupItem(groupID)) {
          node->setText(0, group.Name);
        }
      }
    } catch (const QELDBError& error) {
      ShowFailure(error.Message);
      return;
    }
  }
  SortTree();
}

// A new person goes into the group of the selected node, whether that node is the group or another
// person in it. Editing needs a selected person: with a group selected, the error of
// GetSelectedPersonID is shown and nothing opens.
void QELDBTreeView::EditPerson(bool isNew) {
  QELDBTreeNode* selected = SelectedNode();
  if (selected == nullptr) {
    return;
  }
  QELDB::PersonInfo person;
  User user;
  QString previousLogin;
  QString personID;
  const QString groupID = GroupNodeOf(selected)->GroupInfo()->GroupID;
  if (!isNew) {
    try {
      personID = GetSelectedPersonID();
    } catch (const QELDBError& error) {
      ShowFailure(error.Message);
      return;
    }
    DMForm->ReadPersonInfo(personID, person);
    if (UsersManager::Instance().GetUserByID(personID, user)) {
      // The stored login name is kept from before the dialog, because the user may change it there
      // and the update has to find the old entry.
      previousLogin = user.UserName;
    }
  }
  TEditPersonForm dialog(this, person, user, isNew, g_SIUnits, true);
  dialog.setWindowTitle(LoadStr(isNew ? 10182 : 10183));
  if (RunModal(dialog) == QDialog::Accepted) {
    // The person and its login are stored together or not at all.
    std::optional<QString> failure;
    try {
      platform::Transaction transaction(DMForm->QELDatabase());
      bool loginStored = true;
      if (isNew) {
        person.ID = DMForm->NewID(1);
        person.GroupID = groupID;
        DMForm->InsertPerson(person);
        user.ID = person.ID;
        if (!user.UserName.isEmpty()) {
          loginStored = UsersManager::Instance().AddUser(user);
        }
      } else {
        DMForm->UpdatePerson(person);
        user.ID = person.ID;
        // An empty login name skips the login and stores the person alone. Otherwise the earlier
        // name decides: none before means AddUser, while a change from "anna" to "ann" becomes
        // UpdateUser("anna", user).
        if (!user.UserName.isEmpty()) {
          loginStored = previousLogin.isEmpty() ? UsersManager::Instance().AddUser(user)
                                                : UsersManager::Instance().UpdateUser(previousLogin, user);
        }
      }
      if (!loginStored) {
        // A refused login is a failure without an exception: the commit is skipped, so the person
        // written above is not kept either.
        failure = LoginNotStoredText(user.UserName);
      } else {
        transaction.commit();
      }
    } catch (const QELDBError& error) {
      failure = error.Message;
    } catch (const platform::DbError& error) {
      failure = error.message();
    }
    if (failure) {
      ShowFailure(*failure);
      return;
    }
    const QString text = PersonText(person.LastName, person.FirstName);
    if (isNew) {
      if (QTreeWidgetItem* groupNode = FindGroupItem(groupID)) {
        setCurrentItem(AddPersonNode(groupNode, text, person.ID));
      }
    } else if (QTreeWidgetItem* node = FindPersonItem(personID)) {
      node->setText(0, text);
      // The selection has not moved, so Qt sends no signal; the notice is posted by hand to let
      // the receivers pick up the changed person.
      NotifyTreeSelection(node);
    }
    // The export comes after the commit, so a failed export is reported but does not undo the
    // stored person.
    ExportAutomatically(person, isNew ? ExchangeController::ClientCreate : ExchangeController::ClientChange);
  }
  SortTree();
}

QString QELDBTreeView::LoginNotStoredText(const QString& loginName) {
  return QStringLiteral("The login '%1' could not be stored; the person was not saved.").arg(loginName);
}

void QELDBTreeView::ExportAutomatically(const QELDB::PersonInfo& person, int option) {
  // Without an installed exchange there is nothing to export to, and the export is automatic:
  // nothing is shown.
  std::unique_ptr<ExchangeController> exchange = CreateExchangeController();
  if (exchange && !exchange->ExportPerson(person, option)) {
    QString text = LoadStr(10175);
    if (const QString reason = exchange->LastErrorText(); !reason.isEmpty()) {
      text += QLatin1Char('\n') + reason;
    }
    platform::messageBoxes().show(
        {LoadStr(10176), text, platform::MsgIcon::Error, platform::MbOk, platform::MbOk});
  }
}

// Only an empty group can be removed; anything else gets an information box before any question.
void QELDBTreeView::RemoveGroup() {
  QELDBTreeNode* node = SelectedNode();
  if (node == nullptr || !node->IsGroup() || node->childCount() > 0) {
    platform::ShowInformation(LoadStr(6204));
    return;
  }
  const QString groupID = node->GroupInfo()->GroupID;
  if (!platform::AskYesNo(LoadStr(6301) + node->text(0) + LoadStr(6302))) {
    return;
  }
  try {
    DMForm->DeleteGroup(groupID);
  } catch (const QELDBError& error) {
    ShowFailure(error.Message);
    return;
  }
  // Deleting the item also takes it out of the tree. The node is searched again because the
  // question box was open in between, and deleting null is harmless.
  delete FindGroupItem(groupID);
}

// Every check, question and choice comes before the first write, so the user can back out at each
// step with the database unchanged. Open windows of the person are closed last before the
// transaction, since that has an effect of its own.
void QELDBTreeView::RemovePerson() {
  QELDBTreeNode* node = SelectedNode();
  if (node == nullptr || !node->IsPerson()) {
    return;
  }
  const QString personID = node->PersonInfo()->PersonID;
  const QString text = node->text(0);
  // A person that another application's tables still hold is refused before anything is asked.
  try {
    DMForm->CheckPersonRemovable(personID);
  } catch (const QELDBError& error) {
    ShowFailure(error.Message);
    return;
  }
  User login;
  // A person without a login counts as a client and skips the choice of a new supervisor.
  const AccessLevel level =
      UsersManager::Instance().GetUserByID(personID, login) ? login.AccessLevel : AccessLevel::Client;
  if (!platform::AskYesNo(LoadStr(6303) + text + LoadStr(6304))) {
    return;
  }
  // An administrator or supervisor hands the member cards he supervises to someone else; the
  // choice is made now and carried out only with the removal itself.
  std::optional<QString> newSupervisor;
  if (level != AccessLevel::Client) {
    std::vector<User> supervisors;
    UsersManager::Instance().GetSupervisors(supervisors);
    // The person being removed must not be offered as the successor. The list is filtered before
    // it fills the dialog, so that the dialog's index matches a position in this same list.
    std::erase_if(supervisors, [&](const User& user) { return user.ID == personID; });
    TSelectSupervisorForm dialog(MainForm);
    dialog.FillSupervisors(supervisors);
    if (RunModal(dialog) != QDialog::Accepted) {
      return;
    }
    const int index = dialog.GetSelectedIndex();
    // No row chosen gives an empty key, but the optional still holds a value, so ReplaceSupervisor
    // runs all the same. Only for a client does it stay without a value.
    newSupervisor = index < 0 ? QString() : supervisors[static_cast<std::size_t>(index)].ID;
  }
  if (!platform::AskYesNo(LoadStr(10031))) {
    return;
  }
  if (!ClosePersonWindows(personID)) {
    return;
  }
  std::optional<QString> failure;
  bool supervisorFailed = false;
  try {
    platform::Transaction transaction(DMForm->QELDatabase());
    // The handover and the removal share one transaction. When the handover fails, the person is
    // not deleted and nothing is committed.
    if (newSupervisor && !DMForm->ReplaceSupervisor(personID, *newSupervisor)) {
      supervisorFailed = true;
    } else {
      DMForm->DeletePerson(personID);
      transaction.commit();
    }
  } catch (const QELDBError& error) {
    failure = error.Message;
  } catch (const platform::DbError& error) {
    failure = error.message();
  }
  if (supervisorFailed) {
    platform::messageBoxes().show(
        {LoadStr(10173), LoadStr(10174), platform::MsgIcon::Error, platform::MbOk, platform::MbOk});
    return;
  }
  if (failure) {
    ShowFailure(*failure);
    return;
  }
  delete FindPersonItem(personID);
}

// Moves a person to another group, in the database first and then in the tree. False means that
// nothing moved: a wrong kind of item, a "no" to the question, or a failed write.
bool QELDBTreeView::MovePerson(QTreeWidgetItem* personItem, QTreeWidgetItem* groupItem, bool confirm,
                               bool select) {
  QELDBTreeNode* person = Node(personItem);
  QELDBTreeNode* group = Node(groupItem);
  if (person == nullptr || group == nullptr || !person->IsPerson() || !group->IsGroup() ||
      person->parent() == nullptr) {
    return false;
  }
  if (confirm &&
      !platform::AskYesNo(LoadStr(6305) + person->text(0) + LoadStr(6306) + person->parent()->text(0) +
                          LoadStr(6307) + group->text(0) + QLatin1Char('\''))) {
    return false;
  }
  try {
    DMForm->SetPersonGroup(person->PersonInfo()->PersonID, group->GroupInfo()->GroupID);
  } catch (const QELDBError& error) {
    ShowFailure(error.Message);
    return false;
  } catch (const platform::DbError& error) {
    ShowFailure(error.message());
    return false;
  }
  // The node itself moves, with its data: it becomes the last child of the group until the
  // next sort.
  const bool wasSelected = person->isSelected();
  {
    // Taking a selected node out changes the selection. The signals are blocked so that no handler
    // sees the person between two groups; the notice is sent below, once the node is in place.
    const QSignalBlocker blocker(this);
    person->parent()->removeChild(person);
    group->addChild(person);
  }
  if (select) {
    setCurrentItem(person);
  } else if (wasSelected) {
    NotifyTreeSelection(SelectedNode());
  }
  return true;
}

// Creates an administrator with a login, in a group found by its name or created here. True means
// that both person and login were stored.
bool QELDBTreeView::CreateAdministrator() {
  QELDB::GroupInfo group;
  group.Name = LoadStr(10177);
  group.AdditionalInfo = LoadStr(10178);
  QTreeWidgetItem* existing = nullptr;
  for (int g = 0; g < topLevelItemCount() && existing == nullptr; ++g) {
    if (topLevelItem(g)->text(0) == group.Name) {
      existing = topLevelItem(g);
    }
  }
  if (existing != nullptr) {
    DMForm->ReadGroupInfo(Node(existing)->GroupInfo()->GroupID, group);
  } else {
    try {
      // The group is stored before the dialog opens and outside the later transaction, so it
      // remains when the dialog is cancelled. A later call finds it by name and uses it again.
      group.ID = DMForm->NewID(0);
      DMForm->InsertGroup(group);
    } catch (const QELDBError& error) {
      ShowFailure(error.Message);
      return false;
    }
    AddGroupNode(group.Name, group.ID);
  }
  const QString groupID = group.ID;

  QELDB::PersonInfo person;
  User user;
  TEditPersonForm dialog(this, person, user, true, g_SIUnits, false);
  dialog.setWindowTitle(LoadStr(10179) + QStringLiteral(" (") + LoadStr(10177) + QLatin1Char(')'));
  dialog.SetFixedAccessLevel(AccessLevel::Administrator);
  // Here the login name is required, unlike in EditPerson: an administrator without a login could
  // not log in.
  if (RunModal(dialog) != QDialog::Accepted || user.UserName.isEmpty()) {
    return false;
  }
  std::optional<QString> failure;
  try {
    platform::Transaction transaction(DMForm->QELDatabase());
    person.ID = DMForm->NewID(1);
    person.GroupID = groupID;
    DMForm->InsertPerson(person);
    user.ID = person.ID;
    if (UsersManager::Instance().AddUser(user)) {
      transaction.commit();
    } else {
      failure = LoginNotStoredText(user.UserName);
    }
  } catch (const QELDBError& error) {
    failure = error.Message;
  } catch (const platform::DbError& error) {
    failure = error.message();
  }
  if (failure) {
    ShowFailure(*failure);
    return false;
  }
  if (QTreeWidgetItem* groupNode = FindGroupItem(groupID)) {
    // The new node is neither selected nor sorted in; it stays the last of its group until the
    // next SortTree.
    AddPersonNode(groupNode, PersonText(person.LastName, person.FirstName), person.ID);
  }
  return true;
}

// --- mouse, drag and drop --------------------------------------------------------

void QELDBTreeView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // A right click highlights the node under the pointer but does not select it.
    SetHotTracking(true);
    SetHotNodeAt(event->position().toPoint());
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton) {
    QELDBTreeNode* node = Node(itemAt(event->position().toPoint()));
    // The key is noted at the press, because the drag starts only after the pointer has moved
    // away. A press on a group or on empty space clears it, so no earlier person can be dropped by
    // mistake.
    dragPersonID_ = node != nullptr && node->IsPerson() ? node->PersonInfo()->PersonID : QString();
  }
  QTreeWidget::mousePressEvent(event);
}

// The mark follows the pointer while the right button is down; a move without that button ends the
// tracking.
void QELDBTreeView::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::RightButton) {
    SetHotNodeAt(event->position().toPoint());
  } else {
    SetHotTracking(false);
  }
  QTreeWidget::mouseMoveEvent(event);
}

void QELDBTreeView::mouseReleaseEvent(QMouseEvent* event) {
  SetHotTracking(false);
  QTreeWidget::mouseReleaseEvent(event);
}

// Turns hover and mouse tracking on just for the time of the right button. Switching off forgets
// the hot node, so HotNode gives null from then on.
void QELDBTreeView::SetHotTracking(bool on) {
  if (hotTracking_ != on) {
    hotTracking_ = on;
    viewport()->setAttribute(Qt::WA_Hover, on);
    setMouseTracking(on);
    if (!on) {
      hotIndex_ = QPersistentModelIndex();
    }
    viewport()->update();
  }
}

// Repaints just the row that loses the mark and the row that gains it. Over empty space the index
// is invalid, which removes the mark.
void QELDBTreeView::SetHotNodeAt(const QPoint& position) {
  const QPersistentModelIndex index(indexAt(position));
  if (index == hotIndex_) {
    return;
  }
  if (hotIndex_.isValid()) {
    viewport()->update(visualRect(hotIndex_));
  }
  hotIndex_ = index;
  if (hotIndex_.isValid()) {
    viewport()->update(visualRect(hotIndex_));
  }
}

QTreeWidgetItem* QELDBTreeView::HotNode() const {
  return hotTracking_ && hotIndex_.isValid() ? itemFromIndex(hotIndex_) : nullptr;
}

// The base class handles the click first, so the selection is up to date when the node is read. A
// double click on a group opens nothing here.
void QELDBTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeWidget::mouseDoubleClickEvent(event);
  if (QELDBTreeNode* node = SelectedNode()) {
    Guarded([&] { OpenSelectedPersonTrainingInfo(node); });
  }
}

void QELDBTreeView::startDrag(Qt::DropActions) {
  viewport()->update();
  auto* mime = new QMimeData;
  // The payload gives the drag its format, which the drop handlers test; the person to move is
  // taken from dragPersonID_.
  mime->setData(QString::fromLatin1(TreePersonMimeType), dragPersonID_.toUtf8());
  QDrag drag(this);
  drag.setMimeData(mime);
  // Copy, never move: the tree itself is changed only by MovePerson, after the drop.
  drag.exec(Qt::CopyAction, Qt::CopyAction);
}

// Persons are no drop targets: over a person the result is null, even though the person lies
// inside a group.
QTreeWidgetItem* QELDBTreeView::GroupNodeAt(const QPoint& position) const {
  QELDBTreeNode* node = Node(itemAt(position));
  return node != nullptr && node->IsGroup() ? node : nullptr;
}

// Only the format is checked on entering; whether the place and the user's level allow a drop is
// decided at each move, as the pointer passes over the rows.
void QELDBTreeView::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(QString::fromLatin1(TreePersonMimeType))) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

bool QELDBTreeView::MayDropPersons() const {
  // Moving a person is a change of the person: it needs the level that editing needs.
  return MayChangePersons(UsersManager::Instance().GetAccessLevel());
}

void QELDBTreeView::dragMoveEvent(QDragMoveEvent* event) {
  QTreeWidgetItem* group = GroupNodeAt(event->position().toPoint());
  if (event->mimeData()->hasFormat(QString::fromLatin1(TreePersonMimeType)) && group != nullptr &&
      MayDropPersons()) {
    event->setDropAction(Qt::CopyAction);
    // The answer holds for the whole row of the group, so Qt need not ask again while the pointer
    // stays inside it.
    event->accept(visualItemRect(group));
  } else {
    event->ignore();
  }
}

// The base class is not called, because its own drop handling would insert items into the tree
// beside the move made by MovePerson.
void QELDBTreeView::dropEvent(QDropEvent* event) {
  if (event->mimeData()->hasFormat(QString::fromLatin1(TreePersonMimeType)) &&
      DropPersonAt(event->position().toPoint())) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

// True means that the drop was accepted and the move queued, not that the person has moved; the
// outcome comes later with dropMoveHandled.
bool QELDBTreeView::DropPersonAt(const QPoint& position) {
  QTreeWidgetItem* group = GroupNodeAt(position);
  if (group == nullptr || dragPersonID_.isEmpty() || !MayDropPersons()) {
    return false;
  }
  // The move asks a question and writes to the database: it runs once the drag has ended,
  // with the nodes found again by their keys.
  const QString personID = dragPersonID_;
  const QString groupID = Node(group)->GroupInfo()->GroupID;
  QMetaObject::invokeMethod(
      this,
      [this, personID, groupID] {
        // Starts as false, so a node that has gone in the meantime, a user without the right or a
        // "no" to the question is reported as not moved. The right is checked again, since the
        // logged-in user may have changed since the drop.
        bool moved = false;
        Guarded([&] {
          QTreeWidgetItem* person = FindPersonItem(personID);
          QTreeWidgetItem* target = FindGroupItem(groupID);
          moved = person != nullptr && target != nullptr && LoggedUserMay(GuardedWrite::ChangePersons) &&
                  MovePerson(person, target, true, true);
        });
        Q_EMIT dropMoveHandled(moved);
      },
      Qt::QueuedConnection);
  return true;
}
