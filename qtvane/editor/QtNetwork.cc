/*
 * Shows one engine network as a graphics scene and turns mouse, keyboard and drop input into
 * engine calls. The constructor fills the scene from the network and then registers for
 * notifications; later additions and removals arrive through the notify methods, which share the
 * add and remove helpers. Three tables map engine objects to their items, and the removal notices
 * look up there what to delete. Changes to the items' extent are gathered into one queued refit of
 * the sheet. The engine pointer turns null when the network is destroyed, so actions that call the
 * engine test it first.
 */
#include "QtNetwork.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>
#include <iostream>

#include "EditorGeometry.h"
#include "EditorMessages.h"
#include "QtIconEditor.h"
#include "QtLink.h"
#include "QtNetworkScene.h"
#include "QtNode.h"
#include "QtNodeParameters.h"
#include "QtNote.h"
#include "QtTerminal.h"
#include "UINodeRepository.h"

namespace NV {

// One value for all views: where the pointer was, in viewport pixels, at the last step of a
// middle-button drag.
QPoint QtNetwork::lastCursorPos(0, 0);

namespace {

template <class Key, class Item>
Item *lookup(const std::map<Key *, Item *> &table, const Key *key) {
   // The tables have non-const keys while callers may hold const pointers; the cast serves the
   // comparison only.
   const auto it = table.find(const_cast<Key *>(key));
   return it == table.end() ? nullptr : it->second;
}

// The engine's removal notices arrive before the call returns; an entry
// leaves its table together with its item.
template <class Key, class Item>
void forget(std::map<Key *, Item *> &table, const Key *key, void (QtNetwork::*remove)(Item *), QtNetwork *view) {
   const auto it = table.find(const_cast<Key *>(key));
   if (it == table.end()) return;
   Item *item = it->second;
   // Erased before the item is deleted, so that nothing running during the deletion can find a
   // dying item through the table.
   table.erase(it);
   (view->*remove)(item);
}

std::string nameOf(const UINetwork *net) { return net ? net->getName() : std::string(); }

// The scene's itemsBoundingRect, taken by top-level item: each keeps the
// bounding rectangle of its children, which spares mapping every terminal
// and label of every node to the scene.
QRectF itemsExtent(const QGraphicsScene *scene) {
   // A null rectangle is a neutral start: united with another it gives the other, so a scene
   // without items yields a null sheet.
   QRectF extent;
   for (const QGraphicsItem *item : scene->items())
      if (!item->parentItem())
         extent |= item->sceneBoundingRect() | item->mapRectToScene(item->childrenBoundingRect());
   return extent;
}

}  // namespace

QtNetwork::QtNetwork(QtDocument *doc, UINetwork *net) : doc(doc), net(net) {
   auto *networkScene = new QtNetworkScene(this);
   // Without an index the scene keeps no search tree up to date while items move; finding items
   // then means walking over them.
   networkScene->setItemIndexMethod(QGraphicsScene::NoIndex);
   setScene(networkScene);
   setCacheMode(QGraphicsView::CacheBackground);
   setRenderHint(QPainter::Antialiasing, true);
   setDragMode(QGraphicsView::RubberBandDrag);
   if (net) {
      // Nodes come first: addLink finds the terminal items through the node table and makes no
      // item when a node is missing there.
      for (UINode *node : net->getNodes()) addNode(node);
      for (UILink *link : net->getLinks()) addLink(link);
      for (UINote *note : net->getNotes()) addNote(note);
      net->registerEvents(this);
   } else {
      std::cerr << "No UINetworkController defined" << std::endl;
   }
   setSceneRect(0, 0, 500, 500);
   // This sheet stays if the test below fails. The count includes child items, so a single node
   // with its icon and label makes three and passes.
   scene()->setSceneRect(0, 0, 500, 500);
   // One fit for the whole network, not one per item.
   if (scene()->items().size() > 2) fitSceneRect();
   // The add calls above have queued a refit. Its lambda still runs later, but finds the flag down
   // and does nothing unless a new change has raised it again.
   refitPending = false;
   update();
}

QtNetwork::~QtNetwork() {
   if (net) net->unregisterEvents(this);
}

std::string QtNetwork::getName() const { return net ? net->getName() : std::string(); }

// A view without a network or document does not count as read-only, so the actions that need the
// network test for it themselves.
bool QtNetwork::isReadOnly() const { return net && net->getDocument() && !net->getDocument()->isEditable(); }

QRectF QtNetwork::fittedRect() const { return scene()->sceneRect(); }

// Many items change in one user action (a node goes with its links, a
// selection moves together): they share one fit, once the action is done.
void QtNetwork::resizeSceneView() {
   if (refitPending) return;
   refitPending = true;
   // Queued, so it runs from the event loop after the current handler has returned; Qt drops the
   // call if the view is deleted before that.
   QMetaObject::invokeMethod(
       this, [this] { if (refitPending) fitSceneRect(); }, Qt::QueuedConnection);
}

// The sheet fits the items. The view may scroll over the sheet and over what
// it shows now, and stays where it is: a refit never moves what the user
// sees, nor a node away from the pointer that drags it.
void QtNetwork::fitSceneRect() {
   // Cleared first, so that a change made from here on can queue a fit of its own.
   refitPending = false;
   const QRectF sheet = itemsExtent(scene());
   scene()->setSceneRect(sheet);
   // A hidden view has no visible position to preserve, so it takes the sheet alone.
   if (!isVisible()) {
      setSceneRect(sheet);
      return;
   }
   // The whole area the viewport may take, so that scroll bars coming or
   // going never leave a sheet smaller than the viewport to be re-aligned.
   // Meanwhile the view must not replay the pointer of a drag on the scene:
   // it would move the dragged node by the passing scroll.
   const bool interactive = isInteractive();
   setInteractive(false);
   const QTransform before = viewportTransform();
   // Joins the sheet with the scene area behind the viewport. At scale 1, a sheet from x = 0 to
   // 300 in a viewport 800 wide whose left edge shows x = -100 gives a view rectangle from -100 to
   // 700.
   setSceneRect(sheet | before.inverted().mapRect(QRectF(QPointF(), maximumViewportSize())));
   // How far the scene's origin has moved on the viewport. If it was at x = 100 and is now at 130,
   // the shift is 30, and raising the scroll bar by 30 brings it back to 100. In a right-to-left
   // layout the horizontal bar runs the other way, hence the changed sign.
   const QPointF shift = viewportTransform().map(QPointF()) - before.map(QPointF());
   QScrollBar *h = horizontalScrollBar();
   QScrollBar *v = verticalScrollBar();
   h->setValue(h->value() + qRound(isRightToLeft() ? -shift.x() : shift.x()));
   v->setValue(v->value() + qRound(shift.y()));
   setInteractive(interactive);
}

void QtNetwork::scaleView(double factor) {
   // The factor is tried on a copy of the transform, so the limits are tested before the view
   // changes. A zoom past them is refused, not clamped: at scale 90 a factor of 1.2 would give
   // 108, and the scale stays at 90.
   const double width = transform().scale(factor, factor).mapRect(QRectF(0, 0, 1, 1)).width();
   if (width < 0.07 || width > 100) return;
   scale(factor, factor);
}

template <class Key, class Item>
Item *QtNetwork::place(std::map<Key *, Item *> &table, Key *key, Item *item) {
   // The scene owns the item from here on; the table only points to it.
   scene()->addItem(item);
   resizeSceneView();
   table[key] = item;
   return item;
}

QtNode *QtNetwork::addNode(UINode *node) {
   auto *item = new QtNode(this, node);
   connect(item, &QtNode::propertiesRequested, this, &QtNetwork::editNodeProperties);
   connect(item, &QtNode::iconEditRequested, this, &QtNetwork::editNodeIcon);
   return place(nodes, node, item);
}

void QtNetwork::editNodeProperties(QtNode *node) {
   // The dialog blocks until it is closed. The signal arrives by a direct call, so
   // QtNode::editProperties goes on only after that.
   QtNodeParameters dialog(node->getUINode());
   dialog.exec();
}

void QtNetwork::editNodeIcon(QtNode *node) {
   auto *editor = new QtIconEditor(this, QString::fromStdString(node->getUINode()->getType()));
   // The saved icon comes back through this signal; Qt drops the connection if the node item is
   // deleted first.
   connect(editor, &QtIconEditor::iconSaved, node, &QtNode::iconSaved);
   editor->show();
}

// Goes from engine objects to items: each end's node is looked up in the table and its terminal in
// the node item. If one of the four is not shown, the link gets neither an item nor a table entry.
void QtNetwork::addLink(UILink *link) {
   if (!link) return;
   QtNode *fromNode = lookup(nodes, link->getFromTerminal()->getNode());
   QtNode *toNode = lookup(nodes, link->getToTerminal()->getNode());
   if (!fromNode || !toNode) return;
   QtTerminal *from = fromNode->getQtTerminal(link->getFromTerminal());
   QtTerminal *to = toNode->getQtTerminal(link->getToTerminal());
   if (!from || !to) return;
   auto *item = new QtLink(from, to, link);
   // Both nodes keep the link, so that moving either one adjusts the line.
   fromNode->addQtLink(item);
   toNode->addQtLink(item);
   place(links, link, item);
   connect(item, &QtLink::signalLinkProbed, this, &QtNetwork::linkProbed);
}

// For a caller that already has the terminal items. It only fills the scene and the table; the
// node registration, probe connection and refit of the overload above are not done here.
QtLink *QtNetwork::addLink(QtTerminal *from, QtTerminal *to, UILink *link) {
   if (!from || !to || !link) return nullptr;
   auto *item = new QtLink(from, to, link);
   scene()->addItem(item);
   links[link] = item;
   return item;
}

// Enters an existing link item. The line of a link still being dragged has no engine link, hence
// no key for the table, and is left out.
void QtNetwork::addQtLink(QtLink *link) {
   if (link && link->getUILink() && net) place(links, link->getUILink(), link);
}

QtNote *QtNetwork::addNote(UINote *note) { return place(notes, note, new QtNote(this, note)); }

template <class Item>
void QtNetwork::removeItem(Item *item) {
   if (!item) return;
   // Taking the item out of the scene hands its ownership back, so it is deleted here, child items
   // included. The tables are not touched: forget has erased the entry before it calls this.
   scene()->removeItem(item);
   delete item;
   resizeSceneView();
}

void QtNetwork::removeNode(QtNode *node) { removeItem(node); }
void QtNetwork::removeLink(QtLink *link) { removeItem(link); }
void QtNetwork::removeNote(QtNote *note) { removeItem(note); }

// Asks the engine's nodes, not the items, for an exact match; without a network no name is taken.
bool QtNetwork::isNodeExist(const QString &name) const {
   if (!net) return false;
   const std::string wanted = name.toStdString();
   for (const UINode *node : net->getNodes())
      if (node->getName() == wanted) return true;
   return false;
}

QtNode *QtNetwork::nodeItem(const UINode *node) const { return lookup(nodes, node); }
QtLink *QtNetwork::linkItem(const UILink *link) const { return lookup(links, link); }
QtNote *QtNetwork::noteItem(const UINote *note) const { return lookup(notes, note); }

// ---- engine notifications

void QtNetwork::notifyNodeAdded(const UINetwork *n, const UINode *node) {
   qDebug("QtNetwork::notifyNodeAdded(const UINetwork *net = %s, const UINode* node = %s)", nameOf(n).c_str(),
          node->getName().c_str());
   addNode(const_cast<UINode *>(node));
}

void QtNetwork::notifyNodeRemoved(const UINetwork *n, const UINode *node) {
   // The notice itself uses the node only as an address, for the log and as a table key. Deleting
   // the item, however, unregisters it from the node unless QtNode::notifyDestroyed has cleared
   // its pointer.
   qDebug("QtNetwork::notifyNodeRemoved(const UINetwork *net = %s, const UINode* node = %p)", nameOf(n).c_str(),
          static_cast<const void *>(node));
   forget(nodes, node, &QtNetwork::removeNode, this);
}

void QtNetwork::notifyLinkAdded(const UINetwork *n, const UILink *link) {
   qDebug("QtNetwork::notifyLinkAdded(const UINetwork *net = %s, const UILink* link = %i)", nameOf(n).c_str(), link->getId());
   addLink(const_cast<UILink *>(link));
}

void QtNetwork::notifyLinkRemoved(const UINetwork *n, const UILink *link) {
   qDebug("QtNetwork::notifyLinkRemoved(const UINetwork *net = %s, const UILink* link = %p)", nameOf(n).c_str(),
          static_cast<const void *>(link));
   forget(links, link, &QtNetwork::removeLink, this);
}

void QtNetwork::notifyNoteAdded(const UINetwork *, const UINote *note) {
   std::cerr << "QtNetwork::notifyNoteAdded(const UINetwork *net, const UINote* note)" << std::endl;
   addNote(const_cast<UINote *>(note));
}

void QtNetwork::notifyNoteRemoved(const UINetwork *, const UINote *note) {
   std::cerr << "QtNetwork::notifyNoteRemoved(const UINetwork *net, const UINote* note)" << std::endl;
   forget(notes, note, &QtNetwork::removeNote, this);
}

// Network-terminal labels belong to the terminal items.
void QtNetwork::notifyNetTerminalAdded(const UINetwork *, const UINetTerminal *) {
   std::cerr << "QtNetwork::notifyNetTerminalAdded(const UINetwork *net, const UINetTerminal* terminal)" << std::endl;
}

void QtNetwork::notifyNetTerminalRemoved(const UINetwork *, const UINetTerminal *) {
   std::cerr << "QtNetwork::notifyNetTerminalRemoved(const UINetwork *net, const UINetTerminal* terminal)"
             << std::endl;
}

void QtNetwork::notifyNameChanged(const UINetwork *, const std::string &, const std::string &newName) {
   std::cerr << "QtNetwork::notifyNameChanged(const UINetwork *net, const std::string &name)" << std::endl;
   emit signalNetworkNameChanged(this, QString::fromStdString(newName));
}

void QtNetwork::notifyDescriptionChanged(const UINetwork *, const std::string &) {
   std::cerr << "QtNetwork::notifyDescriptionChanged(const UINetwork *net, const std::string &description)"
             << std::endl;
}

void QtNetwork::notifyDestroyed(const UINetwork *n) {
   qDebug("QtNetwork::notifyDestroyed(const UINetwork *net = %p)", static_cast<const void *>(n));
   // With a null net the destructor no longer unregisters, and deleting, renaming and dropping do
   // nothing.
   net = nullptr;
}

// ---- user actions

void QtNetwork::linkProbed(int linkId, const QString &probeType) { emit signalLinkProbed(linkId, probeType); }

// Callers have tested net, and pos is in scene coordinates. No item is made here: it comes through
// notifyNodeAdded when the engine adds the node.
void QtNetwork::createNode(const QString &name, const QString &type, QPointF pos) {
   tryEngine([&] { net->createNode(name.toStdString(), type.toStdString(), pos.x(), pos.y()); });
}

void QtNetwork::menuTriggered(QAction *action, const QPointF &pos) {
   // Shared by all views and types, so the numbers run on: after a node with suffix 4 the next
   // search is handed 5, whatever its type.
   static int number = 0;
   if (!net || !action) return;
   const QString type = action->text();
   const int n = firstFreeSuffix(type, number, [this](const QString &name) { return isNodeExist(name); });
   number = n + 1;
   createNode(type + "_" + QString::number(n), type, pos);
}

void QtNetwork::networkRenameTriggered() {
   if (!net || net->getName() == "MAIN") return;
   QString name = QString::fromStdString(net->getName());
   if (!askName("Enter New Network Name", "Network Name : ", name)) return;
   // The dialog runs an event loop: the network may have gone meanwhile.
   if (net) tryEngine([&] { net->rename(name.toStdString()); });
}

// Removes one object per round and then reads the selection anew. The engine's notices delete
// items during the call, and a node takes its links along, so pointers from the old list may no
// longer be valid.
void QtNetwork::deleteSelection() {
   if (!net) return;
   QList<QGraphicsItem *> selection = scene()->selectedItems();
   while (!selection.isEmpty()) {
      QGraphicsItem *item = selection.first();
      if (auto *node = qgraphicsitem_cast<QtNode *>(item)) {
         net->removeNode(node->getUINode(), true);
      } else if (auto *link = qgraphicsitem_cast<QtLink *>(item)) {
         net->removeLink(link->getUILink(), true);
      } else if (auto *note = dynamic_cast<QtNote *>(item)) {
         net->removeNote(note->getUINote(), true);
      } else {
         std::cerr << "Unknown item to delete..." << std::endl;
         return;
      }
      // An item the engine did not take away (one whose engine object is
      // gone) would be asked for again and again.
      QList<QGraphicsItem *> rest = scene()->selectedItems();
      // Progress means a shorter selection: a node selected with its two links goes from three
      // items to none, while three that stay three end the loop.
      if (!net || rest.size() >= selection.size()) return;
      selection = rest;
   }
}

void QtNetwork::keyPressEvent(QKeyEvent *event) {
   switch (event->key()) {
      case Qt::Key_Delete: deleteSelection(); break;
      // Swallowed here, so the arrow keys neither scroll the view nor reach the scene.
      case Qt::Key_Left:
      case Qt::Key_Up:
      case Qt::Key_Right:
      case Qt::Key_Down: break;
      case Qt::Key_Plus: scaleView(1.2); break;
      case Qt::Key_Minus: scaleView(1 / 1.2); break;
      case Qt::Key_Space:
      // This is the keypad's Enter; the main Return key has its own code and goes to the base
      // class.
      case Qt::Key_Enter:
         if (scene()->items().size() > 2) fitInView(scene()->itemsBoundingRect(), Qt::KeepAspectRatio);
         break;
      default: QGraphicsView::keyPressEvent(event);
   }
}

void QtNetwork::wheelEvent(QWheelEvent *event) {
   // A usual wheel notch is 120, which gives 2 to the power -0.5: one notch away from the user
   // shrinks the view to about 0.71, two halve it.
   scaleView(std::pow(2.0, -event->angleDelta().y() / 240.0));
   event->accept();
}

// Panning with the middle button works in read-only views too. Other presses stop here in such a
// view, so they select and move nothing; context menu events take another path and still reach the
// links.
void QtNetwork::mousePressEvent(QMouseEvent *event) {
   if (event->button() == Qt::MiddleButton) {
      lastCursorPos = event->position().toPoint();
      setDragMode(QGraphicsView::NoDrag);
      // Override cursors are stacked, so each press needs the one restore that the release does.
      QApplication::setOverrideCursor(Qt::ClosedHandCursor);
   } else if (!isReadOnly()) {
      QGraphicsView::mousePressEvent(event);
   }
}

void QtNetwork::mouseReleaseEvent(QMouseEvent *event) {
   if (event->button() == Qt::MiddleButton) {
      QApplication::restoreOverrideCursor();
      setDragMode(QGraphicsView::RubberBandDrag);
   } else if (!isReadOnly()) {
      QGraphicsView::mouseReleaseEvent(event);
   }
}

void QtNetwork::mouseDoubleClickEvent(QMouseEvent *event) {
   if (!isReadOnly()) QGraphicsView::mouseDoubleClickEvent(event);
}

void QtNetwork::mouseMoveEvent(QMouseEvent *event) {
   if (!(event->buttons() & Qt::MiddleButton)) {
      QGraphicsView::mouseMoveEvent(event);
      return;
   }
   const QPoint at = event->position().toPoint();
   const QPoint d = at - lastCursorPos;
   QScrollBar *h = horizontalScrollBar();
   // The content follows the pointer: moving 10 pixels right lowers the value by 10, or raises it
   // in a right-to-left layout.
   h->setValue(h->value() + (isRightToLeft() ? d.x() : -d.x()));
   verticalScrollBar()->setValue(verticalScrollBar()->value() - d.y());
   lastCursorPos = at;
}

void QtNetwork::dragEnterEvent(QDragEnterEvent *event) {
   if (isReadOnly()) event->ignore();
   else event->accept();
}

void QtNetwork::dragMoveEvent(QDragMoveEvent *event) {
   // The base class would ask the items under the pointer and refuse the drag over empty canvas.
   // What is dragged is checked only at the drop.
   if (isReadOnly()) event->ignore();
   else event->accept();
}

void QtNetwork::dropEvent(QDropEvent *event) {
   if (isReadOnly() || !event->mimeData()->hasText()) {
      event->ignore();
      return;
   }
   event->accept();
   if (!net) return;
   const QString type = event->mimeData()->text();
   // Text that names no registered node type is dropped without a message.
   if (!UINodeRepository::Find(type.toStdString())) return;
   const int count = static_cast<int>(net->getNodes().size());
   const int n = firstFreeSuffix(type, count, [this](const QString &name) { return isNodeExist(name); });
   createNode(type + "_" + QString::number(n), type, mapToScene(event->position().toPoint()));
}

void QtNetwork::drawBackground(QPainter *painter, const QRectF &exposed) {
   const QRectF r = fittedRect();
   // The shadow strips are 5 wide and start 5 further along: for a sheet from 0 to 500 the right
   // one covers x 500 to 505 and y 5 to 505.
   const QRectF right(r.right(), r.top() + 5, 5, r.height());
   const QRectF bottom(r.left() + 5, r.bottom(), r.width(), 5);
   if (right.intersects(exposed) || right.contains(exposed)) painter->fillRect(right, Qt::darkGray);
   if (bottom.intersects(exposed) || bottom.contains(exposed)) painter->fillRect(bottom, Qt::darkGray);

   // A read-only sheet fades to a darker grey than an editable one.
   QLinearGradient gradient(r.topLeft(), r.bottomRight());
   // The gradient spans the whole sheet, not the exposed part, so that pieces painted separately
   // match.
   gradient.setColorAt(0, Qt::white);
   gradient.setColorAt(1, isReadOnly() ? QColor(Qt::lightGray) : QColor(Qt::lightGray).lighter(130));
   painter->fillRect(exposed.intersected(r), gradient);
   painter->setBrush(Qt::NoBrush);
   painter->drawRect(r);
}

}  // namespace NV
