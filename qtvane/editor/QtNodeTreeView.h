#ifndef NV_QT_NODE_TREE_VIEW_H
#define NV_QT_NODE_TREE_VIEW_H

#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

class QMimeData;

namespace NV {

// The palette of node types: every type of the node repository under the
// path of its category, and the source of drags onto network views. Filled
// once, when it is made.
class QtNodeTreeView : public QTreeWidget {
   Q_OBJECT

 public:
   explicit QtNodeTreeView(QWidget *parent = nullptr);

   void scanNodeRepository();
   // "A:B" gives A and B; an empty segment between two colons is kept, a
   // trailing colon adds nothing.
   static std::vector<std::string> extractCategory(const std::string &category);
   // Inserts path[index..] below parent; levels that exist are shared.
   void insert(QTreeWidgetItem *parent, const std::vector<std::string> &path, int index);

   QTreeWidgetItem *rootItem() const { return root; }

   // Starts a drag of the data (a QDrag when given none). Replaceable so
   // that tests can take the data without a drag-and-drop loop.
   using DragStarter = std::function<void(QWidget *source, QMimeData *data)>;
   static void setDragStarter(DragStarter starter);

 protected:
   void mouseMoveEvent(QMouseEvent *event) override;
   void closeEvent(QCloseEvent *event) override;
   void dragEnterEvent(QDragEnterEvent *event) override;
   void dragMoveEvent(QDragMoveEvent *event) override;
   void dropEvent(QDropEvent *event) override;
   QStringList mimeTypes() const override;
   bool dropMimeData(QTreeWidgetItem *parent, int index, const QMimeData *data, Qt::DropAction action) override;
   Qt::DropActions supportedDropActions() const override;

 private:
   QTreeWidgetItem *root;
};

}  // namespace NV

#endif
