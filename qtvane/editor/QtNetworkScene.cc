#include "QtNetworkScene.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QMenu>

#include "QtNetwork.h"

namespace NV {

QtNetworkScene::QtNetworkScene(QtNetwork *view) : QGraphicsScene(view), view(view) {}

// Items under the cursor come first; the canvas itself offers the other
// networks of the document as sub-network nodes.
void QtNetworkScene::contextMenuEvent(QGraphicsSceneContextMenuEvent *event) {
   event->setAccepted(false);
   QGraphicsScene::contextMenuEvent(event);
   if (event->isAccepted() || view->isReadOnly()) return;
   UINetwork *net = view->getUINetwork();
   if (!net) return;
   QMenu menu(view);
   menu.setTitle(tr("SubNetwork"));
   for (const UINetwork *other : net->getDocument()->get_networks())
      if (other->getName() != net->getName() && other->getName() != "MAIN")
         menu.addAction(QString::fromStdString(other->getName()));
   const QPointF at = event->scenePos();
   if (QAction *chosen = menu.exec(event->screenPos())) view->menuTriggered(chosen, at);
   event->accept();
}

}  // namespace NV
