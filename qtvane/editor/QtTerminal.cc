/*
 * Draws a node's terminal as a square and turns mouse input on it into links and network markings.
 * A plain left press creates a temporary link with a hidden far end, moves drag that end and
 * highlight the terminal under the cursor, and the release removes both before the network is
 * asked for a real link. Shift and Ctrl presses and the context menu share the marking methods,
 * which create a UINetTerminal and its label. The drag objects and the info label are held by
 * QPointer, since the scene may delete them first.
 */
#include "QtTerminal.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QMenu>
#include <iostream>

#include "EditorMessages.h"
#include "QtLink.h"
#include "QtNetTerminal.h"
#include "QtNetwork.h"
#include "QtNode.h"

namespace NV {

namespace {

const QBrush terminalBrush(QColor(255, 0, 0, 128), Qt::SolidPattern);

}  // namespace

QtTerminal::QtTerminal(QtNode *node, UITerminal *terminal)
    : QGraphicsRectItem(0, 0, 10, 10, node), node(node), terminal(terminal) {
   setBrush(terminalBrush);
   if (!terminal) return;
   const QString name = QString::fromStdString(terminal->getName());
   setToolTip(name);
   infoText = name + "\ntype=" + QString::fromStdString(terminal->getType());
   if (terminal->getNetTerminal()) addNetTerminal(terminal->getNetTerminal());
}

// Has no UITerminal, so getName is empty, isInput is false and linkTo refuses it as an end; the
// name and the kind are not used.
QtTerminal::QtTerminal(QtNode *node, const std::string &, int, float x, float y)
    : QGraphicsRectItem(0, 0, 10, 10, node), node(node), terminal(nullptr), infoText("VIRTUAL") {
   setBrush(terminalBrush);
   setPos(x, y);
}

// The dragged end and the info label have no parent item, so they do not go with the square. A
// QPointer the scene has already emptied makes its delete do nothing.
QtTerminal::~QtTerminal() {
   endDrag();
   delete info.data();
}

std::string QtTerminal::getName() const { return terminal ? terminal->getName() : std::string(); }

bool QtTerminal::isInput() const { return terminal && terminal->isInputTerminal(); }

// The label is laid out only when first shown: a network holds many
// terminals and shows few labels.
void QtTerminal::showTerminalInfo(bool show) {
   if (!show) {
      if (info) info->hide();
      return;
   }
   if (!info) info = new QGraphicsTextItem(infoText);
   if (!info->scene() && scene()) scene()->addItem(info);
   info->show();
   info->setPos(scenePos());
   // scenePos is the square's top left corner. An output's label starts 15 to the right, 5 past
   // the 10-wide square; an input's label 80 wide starts 95 to the left and so ends 15 short of
   // it.
   if (isInput()) info->moveBy(-15 - info->boundingRect().width(), 5);
   else info->moveBy(15, 5);
}

// The old label is hidden at once and deleted later: it may be the item
// whose own press asked for this.
void QtTerminal::dropNetTerminalLabel() {
   if (!netTerminal) return;
   netTerminal->hide();
   netTerminal->deleteLater();
   netTerminal = nullptr;
}

QtNetTerminal *QtTerminal::addNetTerminal(UINetTerminal *marking) {
   dropNetTerminalLabel();
   netTerminal = new QtNetTerminal(this, marking);
   return netTerminal;
}

void QtTerminal::removeNetTerminal() {
   if (terminal && terminal->getNetTerminal()) {
      terminal->removeNetTerminal();
      dropNetTerminalLabel();
   }
   endDrag();
}

void QtTerminal::createIONetTerminal() {
   QString name = QString::fromStdString(getName());
   if (terminal && askName("Network Terminal Name", "Terminal Name : ", name)) {
      const auto kind = isInput() ? UINetTerminal::INPUT : UINetTerminal::OUTPUT;
      tryEngine([&] {
         addNetTerminal(new UINetTerminal(terminal, kind, name.toStdString(), "any", "No description available"));
      });
   }
   endDrag();
}

void QtTerminal::createCondNetTerminal() {
   // The Ctrl press calls this unchecked, so inputs and terminals already marked are turned away
   // here.
   if (terminal && !isInput() && !terminal->getNetTerminal())
      tryEngine([&] {
         addNetTerminal(
             new UINetTerminal(terminal, UINetTerminal::CONDITION, "CONDITION", "any", "No description available"));
      });
   endDrag();
}

// ---- link drags

void QtTerminal::startDrag(QPointF scenePos) {
   if (!scene()) return;
   dragEnd = new QtTerminal(nullptr, "VIRTUAL", 2, 0, 0);
   dragEnd->hide();
   dragEnd->setPos(scenePos);
   // A link runs from output to input, so a drag begun at an input puts the moving end at the
   // source.
   dragLink = isInput() ? new QtLink(dragEnd, this) : new QtLink(this, dragEnd);
   scene()->addItem(dragLink);
   scene()->addItem(dragEnd);
   dragLink->adjust();
   dragging = true;
}

// Can be called with no drag under way: the QPointers turn null with their objects, so a second
// delete does nothing.
void QtTerminal::endDrag() {
   dragging = false;
   delete dragLink.data();
   delete dragEnd.data();
}

QtTerminal *QtTerminal::targetAt(QPointF scenePos) const {
   if (!scene()) return nullptr;
   // Only the topmost visible item counts: a terminal covered by something else is no target.
   for (QGraphicsItem *item : scene()->items(scenePos, Qt::IntersectsItemShape, Qt::DescendingOrder))
      if (item->isVisible()) return dynamic_cast<QtTerminal *>(item);
   return nullptr;
}

void QtTerminal::resetOthers(const QtTerminal *except) const {
   if (!scene()) return;
   for (QGraphicsItem *item : scene()->items()) {
      auto *other = dynamic_cast<QtTerminal *>(item);
      if (!other || other == except) continue;
      // The terminal a drag starts from is not highlighted itself, so its brush serves as the
      // normal look for the others.
      other->setBrush(brush());
      if (other->info) other->info->hide();
   }
}

// A drag may start at either end: the link goes from this terminal unless it
// is an input. Terminals of one node are never linked; the engine judges the
// rest, and a link it refuses ends the drag without a message.
void QtTerminal::linkTo(const QtTerminal *target) const {
   UITerminal *other = target->terminal;
   if (!terminal || !other || !terminal->getNode() || !other->getNode() || terminal->getNode() == other->getNode())
      return;
   UINetwork *net = terminal->getNode()->getNetwork();
   if (!net) return;
   // Dragging from an input onto an output swaps the ends: from is then the output, and to is this
   // terminal.
   UITerminal *from = terminal->isInputTerminal() ? other : terminal;
   UITerminal *to = from == terminal ? other : terminal;
   if (net->linkRefusal(from, to).empty()) net->createLink(from, to, nullptr, 0);
}

// ---- mouse

void QtTerminal::mousePressEvent(QGraphicsSceneMouseEvent *event) {
   QGraphicsRectItem::mousePressEvent(event);
   update();
   if (event->button() == Qt::RightButton) {
      event->accept();  // the menu comes with the context-menu request
      return;
   }
   if (event->button() != Qt::LeftButton) return;
   const Qt::KeyboardModifiers mods = event->modifiers();
   if (mods == Qt::NoModifier) {
      startDrag(event->scenePos());
      // Accepted after the base handler, which ignores a press on an item that is neither movable
      // nor selectable; an ignored press would send the moves and the release elsewhere.
      event->accept();
   } else if (mods == Qt::ShiftModifier) {
      if (terminal && !terminal->getNetTerminal()) {
         createIONetTerminal();
         event->accept();
      }
   } else if (mods == Qt::ControlModifier) {
      createCondNetTerminal();
      event->accept();
   }
}

void QtTerminal::mouseMoveEvent(QGraphicsSceneMouseEvent *event) {
   update();
   if (!dragging) {
      if (QGraphicsView *view = node ? node->getQtNetwork() : nullptr) view->ensureVisible(this, 50, 50);
      QGraphicsRectItem::mouseMoveEvent(event);
      return;
   }
   // Half the square's size is taken off so that its centre sits on the cursor: at (100, 60) the
   // corner goes to (95, 55).
   dragEnd->setPos(event->scenePos() - QPointF(5, 5));
   dragLink->adjust();
   QtTerminal *target = targetAt(event->scenePos());
   if (target == this) target = nullptr;
   if (target) {
      QBrush green = target->brush();
      green.setColor(Qt::green);
      target->setBrush(green);
      target->showTerminalInfo(true);
   }
   resetOthers(target);
   event->accept();
}

void QtTerminal::mouseReleaseEvent(QGraphicsSceneMouseEvent *event) {
   QGraphicsRectItem::mouseReleaseEvent(event);
   update();
   const QtTerminal *target = nullptr;
   if (event->button() == Qt::LeftButton && dragging) {
      target = targetAt(event->scenePos());
      resetOthers(this);
   } else {
      std::cerr << "mouseReleaseEvent on terminal (NOT linking)" << getName() << std::endl;
   }
   // The target was looked up before this, and the temporary link is gone before linkTo creates
   // the real one.
   endDrag();
   if (target && target != this) linkTo(target);
}

void QtTerminal::contextMenuEvent(QGraphicsSceneContextMenuEvent *event) {
   event->accept();
   if (!terminal || !node || !node->getUINode()) return;
   const UINetwork *net = node->getUINode()->getNetwork();
   if (!net || !net->getDocument() || !net->getDocument()->isEditable()) return;
   showMenu();
}

void QtTerminal::showMenu() {
   QMenu menu;
   QAction *addInput = menu.addAction(tr("Add network input"));
   QAction *addOutput = menu.addAction(tr("Add network output"));
   menu.addSeparator();
   QAction *addCondition = menu.addAction(tr("Add condition output"));
   menu.addSeparator();
   QAction *remove = menu.addAction(tr("Remove input/output"));
   // Every entry starts disabled; the terminal's state then enables those that apply.
   for (QAction *action : menu.actions()) action->setEnabled(false);
   if (terminal->getNetTerminal()) {
      remove->setEnabled(true);
   } else if (isInput()) {
      addInput->setEnabled(true);
   } else {
      addOutput->setEnabled(true);
      addCondition->setEnabled(true);
   }
   // Null when the menu is dismissed, which matches no entry.
   QAction *chosen = menu.exec(QCursor::pos());
   if (chosen == addCondition) createCondNetTerminal();
   else if (chosen == addInput || chosen == addOutput) createIONetTerminal();
   else if (chosen == remove) removeNetTerminal();
}

}  // namespace NV
