/*
 * Fills a tree with the repository's node types, grouped by category, and starts drags that carry
 * an item's label as text. The constructor runs the scan once: each accepted entry has its
 * category split into segments, the type is added as the leaf, and insert merges that path into
 * the tree under the root item. A mouse move with the left button held packs the current label and
 * passes it to a drag starter shared by all trees.
 */
#include "QtNodeTreeView.h"

#include <QCloseEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <iostream>

#include "ItemInfo.h"
#include "Node.h"
#include "UINodeRepository.h"

namespace NV {

namespace {

// exec returns only when the drag has ended. The QDrag owns the data once it is set, and Qt
// deletes the drag itself, so neither is deleted here.
void dragWithQDrag(QWidget *source, QMimeData *data) {
   QDrag *drag = new QDrag(source);
   drag->setMimeData(data);
   drag->exec(Qt::CopyAction | Qt::MoveAction);
}

// The static is made on first use and is one for the whole process, so replacing it affects trees
// that already exist.
QtNodeTreeView::DragStarter &dragStarter() {
   static QtNodeTreeView::DragStarter starter = dragWithQDrag;
   return starter;
}

}  // namespace

void QtNodeTreeView::setDragStarter(DragStarter starter) {
   dragStarter() = starter ? std::move(starter) : dragWithQDrag;
}

QtNodeTreeView::QtNodeTreeView(QWidget *parent) : QTreeWidget(parent) {
   root = new QTreeWidgetItem(this);
   root->setText(0, "Nodes");
   // Needs root, since insert returns at once on a null parent. Sorting comes after the scan, so
   // items don't change places while insert walks children by index.
   scanNodeRepository();
   setSortingEnabled(true);
   sortByColumn(0, Qt::AscendingOrder);
   setDragEnabled(true);
}

void QtNodeTreeView::scanNodeRepository() {
   for (auto entry = UINodeRepository::Begin(); entry != UINodeRepository::End(); ++entry) {
      const std::string &type = entry->first;
      const NodeInfo *info = entry->second;
      // Both kinds of type, the engine's own and the toolboxes', are made by
      // factories: a type is offered only when its library registered one.
      if (info->kind != NodeInfo::builtin && info->kind != NodeInfo::toolbox) {
         std::cerr << "QtNodeTreeView::scanNodeRepository() - Unknown kind : " << info->kind << std::endl;
         continue;
      }
      if (!Node::getFactoryNamed(type)) {
         std::cerr << "****** ERROR Unknown factory named :" << type << std::endl;
         continue;
      }
      // Category "A:B" and type T give the path A, B, T; an empty category puts T directly under
      // the root.
      std::vector<std::string> path = extractCategory(info->category);
      path.push_back(type);
      insert(root, path, 0);
   }
}

// "A::B" is cut to "A", leaving ":B", then to an empty segment, leaving "B". "A:" leaves nothing
// after the first cut, so the loop ends with "A" alone.
std::vector<std::string> QtNodeTreeView::extractCategory(const std::string &category) {
   std::vector<std::string> segments;
   std::string rest = category;
   while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      if (colon == std::string::npos) {
         segments.push_back(rest);
         break;
      }
      segments.push_back(rest.substr(0, colon));
      rest.erase(0, colon + 1);
   }
   return segments;
}

// Follows matching labels down and builds the rest of the path where none matches. With A present,
// the path A, B, T recurses into A at index 1, finds no B and creates B and T. A path that exists
// in full adds nothing, and an empty one stops at the range check, which also keeps path.back()
// valid.
void QtNodeTreeView::insert(QTreeWidgetItem *parent, const std::vector<std::string> &path, int index) {
   if (!parent || index < 0 || index >= static_cast<int>(path.size())) return;
   bool found = false;
   const int children = parent->childCount();
   for (int i = 0; i < children; i++) {
      QTreeWidgetItem *child = parent->child(i);
      if (child->text(0).toStdString() != path[index]) continue;
      found = true;
      if (index + 1 < static_cast<int>(path.size())) insert(child, path, index + 1);
   }
   if (found) return;
   QTreeWidgetItem *current = parent;
   for (std::size_t i = index; i < path.size(); i++) {
      current = new QTreeWidgetItem(current);
      current->setText(0, QString::fromStdString(path[i]));
   }
   if (const NodeInfo *info = UINodeRepository::Find(path.back()))
      current->setToolTip(0, QString::fromStdString(info->description));
}

void QtNodeTreeView::mouseMoveEvent(QMouseEvent *event) {
   // In a move event buttons() holds the buttons kept down, while button() is empty.
   if (!(event->buttons() & Qt::LeftButton)) return;
   if (!currentItem()) return;
   QMimeData *data = new QMimeData;
   data->setText(currentItem()->text(0));
   // The data has no parent, so a replacement starter must take over its deletion.
   dragStarter()(this, data);
}

// The palette stays with its dock.
void QtNodeTreeView::closeEvent(QCloseEvent *event) { event->ignore(); }

// Nothing dropped here changes the palette.
void QtNodeTreeView::dragEnterEvent(QDragEnterEvent *event) { event->accept(); }
void QtNodeTreeView::dragMoveEvent(QDragMoveEvent *event) { event->accept(); }
void QtNodeTreeView::dropEvent(QDropEvent *event) { event->accept(); }
QStringList QtNodeTreeView::mimeTypes() const { return {"text/uri-list"}; }
bool QtNodeTreeView::dropMimeData(QTreeWidgetItem *, int, const QMimeData *, Qt::DropAction) { return false; }
Qt::DropActions QtNodeTreeView::supportedDropActions() const { return Qt::CopyAction | Qt::MoveAction; }

}  // namespace NV
