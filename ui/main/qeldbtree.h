#pragma once

#include <QCollator>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/data/dbnodesinfo.h"
#include "core/data/qeldb.h"
#include "ui/main/statustexts.h"

class QWidget;

// A group as the tree lists it for other windows: its text and its key.
struct TreeGroupEntry {
  QString Name;
  QString GroupID;
};

// One node of the tree. The node owns its data object, so the data lives exactly as long as the
// node and is freed once, with it; a move to another group moves the node itself.
class QELDBTreeNode : public QTreeWidgetItem {
public:
  // The item types, which tell the two kinds apart.
  static constexpr int GroupType = QTreeWidgetItem::UserType + 1;
  static constexpr int PersonType = QTreeWidgetItem::UserType + 2;
  // The image indices of the node kinds (0 is the image of the selected node).
  static constexpr int SelectedImage = 0;
  static constexpr int GroupImage = 1;
  static constexpr int PersonImage = 2;
  // The tree's 16 x 16 image of that index (the main window's status bar shows the same three).
  static QPixmap Image(int index);

  // A group node with the group's ID; a person node with the person's ID and flags 0.
  static QELDBTreeNode* MakeGroup(const QString& text, const QString& groupID);
  static QELDBTreeNode* MakePerson(const QString& text, const QString& personID);

  bool IsGroup() const { return type() == GroupType; }
  bool IsPerson() const { return type() == PersonType; }
  // The data of a group node, resp. a person node; nullptr for the other kind.
  DBNodesInfo::GroupNodeInfo* GroupInfo() const { return group_.get(); }
  DBNodesInfo::PersonNodeInfo* PersonInfo() const { return person_.get(); }

  // The tree's locale-aware order of the node texts.
  bool operator<(const QTreeWidgetItem& other) const override;

private:
  friend class QELDBTreeView;
  explicit QELDBTreeNode(int type);

  std::unique_ptr<DBNodesInfo::GroupNodeInfo> group_;
  std::unique_ptr<DBNodesInfo::PersonNodeInfo> person_;
  // While the tree sorts: the node's text, and its collation key where the locale has a collation.
  struct SortText {
    QString text;
    std::optional<QCollatorSortKey> key;
  };
  std::optional<SortText> sortText_;
};

// The tree of groups and persons: the groups at the top level, each with its persons. The one
// instance of a run (g_DBTreeView) is the single source of the selected person; every change of
// the selection is posted as WM_TREE_SELECTION to the main window and then to the database
// browser, who read the tree's state when they handle it.
//
// Other windows keep a person's ID, never a pointer to its node data across the person's life,
// and find the node again with FindPersonNode.
class QELDBTreeView : public QTreeWidget, public SelectionSource {
  Q_OBJECT
public:
  ~QELDBTreeView() override;

  // Creates the tree on the first call, on `ownerPanel`, and keeps it in g_DBTreeView; later
  // calls return it and ignore the argument.
  static QELDBTreeView* Instance(QWidget* ownerPanel);
  // Frees the tree (the end of a run, and tests); no selection notice is posted on the way.
  static void DestroyInstance();

  // Connects the data module to the alias and loads the tree. A failure to connect comes as
  // QELDBError with the data module's text; no node is loaded then.
  void OpenDatabase(const QString& alias);
  // Rebuilds every node from the database, sorted.
  void LoadTree();
  // Makes `panel` the tree's parent when it is another control, and repeats the selection
  // notice for a selected node.
  void AttachTo(QWidget* panel);

  // Where the selection notice goes: the main window (when none is given, the program's main
  // window) and then the database browser.
  void SetNoticeReceivers(QObject* mainWindow, QObject* browser);
  // What a double click on a person runs: the browser's Training Info. while it is shown.
  void SetTrainingInfoOpener(std::function<void()> open);

  // The editing operations: they go through the data module and then change the nodes; a
  // failure of the data module is shown and leaves the tree as it was.
  void EditGroup(bool isNew);
  void EditPerson(bool isNew);
  void RemoveGroup();
  void RemovePerson();
  // Moves the person node under the group node; true when moved. With `confirm` the user is asked
  // first; with `select` the moved node becomes the selected one.
  bool MovePerson(QTreeWidgetItem* personNode, QTreeWidgetItem* groupNode, bool confirm, bool select);
  // Creates the first administrator in the group "Administrators"; true on success.
  bool CreateAdministrator();

  // The selected group's text, or that of the selected person's group; QELDBError otherwise.
  QString GetSelectedGroupName() override;
  // The selected group's ID, or that of the selected person's group; QELDBError otherwise.
  QString GetSelectedGroupID();
  // The selected person's ID; QELDBError when no person is selected.
  QString GetSelectedPersonID();
  // The selected person's text; empty when no person is selected.
  QString GetSelectedPersonName() override;
  // The data of the selected person node; nullptr when no person is selected.
  DBNodesInfo::PersonNodeInfo* GetSelectedPersonNode();
  // The selected node (a group or a person), or nullptr.
  QELDBTreeNode* SelectedNode() const;

  // The first person node of that ID in tree order: its text (selected when `select`); false,
  // and `text` untouched, when there is none.
  bool FindPersonText(const QString& personID, QString& text, bool select);
  // The data of the first person node of that ID, or nullptr.
  DBNodesInfo::PersonNodeInfo* FindPersonNode(const QString& personID);
  // The first node of the person, resp. the group, of that ID (nullptr when there is none).
  QTreeWidgetItem* FindPersonItem(const QString& personID) const;
  QTreeWidgetItem* FindGroupItem(const QString& groupID) const;
  // Appends every group in tree order.
  void ListGroups(std::vector<TreeGroupEntry>& groups) const;

  // Posts the selection notice for `node` (nullptr: nothing selected).
  void NotifyTreeSelection(QTreeWidgetItem* node);
  // Runs the browser's Training Info. action for a person node while the browser is shown.
  void OpenSelectedPersonTrainingInfo(QTreeWidgetItem* node);

  // The node of the item, or nullptr for none.
  static QELDBTreeNode* Node(QTreeWidgetItem* item) { return static_cast<QELDBTreeNode*>(item); }
  // The group node of a group node or of a person node; nullptr for none.
  static QELDBTreeNode* GroupNodeOf(QTreeWidgetItem* item);
  // The number of group nodes and of all nodes (groups and persons).
  int GroupCount() const { return topLevelItemCount(); }
  int NodeCount() const;
  // Whether the node under the right button is highlighted (from a right press to the next release).
  bool HotTracking() const { return hotTracking_; }
  // The node drawn highlighted while hot tracking is on: the one under the pointer (nullptr off it).
  QTreeWidgetItem* HotNode() const;
  // A drop at `position` (viewport coordinates) of the person remembered by the last left press:
  // on a group node, and for a user who may move persons, the move is posted to run after the
  // drop has returned (dropMoveHandled tells its result); false when the drop is not taken.
  bool DropPersonAt(const QPoint& position);
  // The person remembered by the last left press (empty when the press was not on a person).
  QString DragPersonID() const { return dragPersonID_; }
  // Sorts every level by node text with the current locale's collation.
  void SortTree();
  // The comparison of two node texts in the tree's order.
  bool TextLess(const QString& left, const QString& right) const;

Q_SIGNALS:
  // After a move that a drop asked for has run (tests wait for it).
  void dropMoveHandled(bool moved);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  explicit QELDBTreeView(QWidget* ownerPanel);
  void OnSelectionChanged();
  void SetHotTracking(bool on);
  void SetHotNodeAt(const QPoint& position);
  void ExportAutomatically(const QELDB::PersonInfo& person, int option);
  static QString LoginNotStoredText(const QString& loginName);
  void ClearNodes();
  QELDBTreeNode* AddGroupNode(const QString& text, const QString& groupID);
  QELDBTreeNode* AddPersonNode(QTreeWidgetItem* groupNode, const QString& text, const QString& personID);
  // The group node under a drag or drop position (nullptr elsewhere).
  QTreeWidgetItem* GroupNodeAt(const QPoint& position) const;
  bool MayDropPersons() const;

  QPointer<QObject> mainReceiver_;
  QPointer<QObject> browserReceiver_;
  QString dragPersonID_;
  bool hotTracking_ = false;
  QPersistentModelIndex hotIndex_;
  std::function<void()> openTrainingInfo_;
  QCollator collator_;
};

// The tree of the run while it exists.
extern QELDBTreeView* g_DBTreeView;

// Asked by RemovePerson once the removal is decided, before anything is removed: closes the
// windows that edit the person. False (a window stayed open) keeps the person. Without one
// installed every removal goes on.
using PersonWindowsCloser = std::function<bool(const QString& personID)>;
void SetPersonWindowsCloser(PersonWindowsCloser closer);

// The private drag format of a person dragged from the tree: its ID.
inline constexpr const char* TreePersonMimeType = "application/x-qeldb-person-id";
