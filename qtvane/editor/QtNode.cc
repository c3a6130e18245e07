/*
 * Draws one engine node as an item holding its icon, label and terminal items, and keeps item and
 * node in step both ways. The constructor builds the children, lays them out through redrawNode
 * and then registers for notifications. Notices about terminals, name and type lead back to
 * redrawNode, which measures and places the children and adjusts the links. User moves go through
 * itemChange, which writes the position to the engine, with a flag to stop the echo. The node
 * pointer turns null when the engine node is destroyed.
 */
#include "QtNode.h"

#include <QBrush>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSvgItem>
#include <QMenu>
#include <QMessageBox>
#include <QPen>
#include <QPointer>
#include <QSvgRenderer>
#include <iostream>

#include "EditorGeometry.h"
#include "EditorMessages.h"
#include "QtLink.h"
#include "QtNetwork.h"
#include "QtTerminal.h"
#include "UINodeRepository.h"

namespace NV {

namespace {

// Terminal squares and the default icon count by their rectangle, the pen
// left out; other items by what they draw.
QSizeF sizeOf(const QGraphicsItem *item) {
   // A rectangle item's bounding rectangle includes half the pen on each side: a square of 30 with
   // a pen of 1 would count as 31.
   if (const auto *rect = dynamic_cast<const QGraphicsRectItem *>(item)) return rect->rect().size();
   return item->boundingRect().size();
}

QGraphicsItem *defaultIcon(QGraphicsItem *parent) {
   auto *square = new QGraphicsRectItem(0, 0, 30, 30, parent);
   square->setBrush(QBrush(Qt::green, Qt::SolidPattern));
   return square;
}

}  // namespace

QtNode::QtNode(QtNetwork *view, UINode *node) : node(node), view(view) {
   if (!node) return;
   double x, y;
   node->getPos(x, y);
   // Set before geometry notices are switched on, so that reading the position does not write it
   // back to the engine.
   setPos(x, y);
   setIcon(iconPath(node->getType()));
   label = new QGraphicsTextItem(this);
   // Without geometry notices no move would reach the engine.
   setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
   setZValue(1.0);
   // Laid out once, with all its terminals.
   for (UITerminal *terminal : node->getInputs()) makeTerminal(terminal);
   for (UITerminal *terminal : node->getOutputs()) makeTerminal(terminal);
   setPen(QPen(Qt::NoPen));
   redrawNode();
   // Registered last, when the icon, label and terminals that the handlers work on exist.
   node->registerEvents(this);
}

QtNode::~QtNode() {
   if (node) node->unregisterEvents(this);
}

// An installed icon wins over the user's own file, which for type Blur would be
// .norvane/icons/Blur.svg in the home directory. An empty result makes setIcon use the default
// square.
QString QtNode::iconPath(const std::string &type) {
   const NodeInfo *info = UINodeRepository::Find(type);
   if (info && !info->icon.empty()) {
      const QString installed = QStringLiteral(NORVANE_ICON_DIR "/") + QString::fromStdString(info->icon);
      if (QFile::exists(installed)) return installed;
   }
   const QChar sep = QDir::separator();
   const QString own =
       QDir::homePath() + sep + ".norvane" + sep + "icons" + sep + QString::fromStdString(type) + ".svg";
   return QFile::exists(own) ? own : QString();
}

// A file that does not render gives the default square, never an invisible node.
void QtNode::setIcon(const QString &path) {
   delete icon;
   icon = nullptr;
   if (!path.isEmpty()) {
      auto *svg = new QGraphicsSvgItem(path, this);
      if (svg->renderer()->isValid()) icon = svg;
      else delete svg;
   }
   if (!icon) icon = defaultIcon(this);
}

void QtNode::iconSaved(const QString &path) {
   setIcon(path);
   // The new drawing may differ in size, so the node is laid out again as well as repainted.
   icon->update();
   redrawNode();
}

void QtNode::redrawNode() {
   if (!node) return;
   // The label takes HTML, so name and type are escaped; otherwise a "<" in a name would be read
   // as the start of a tag.
   label->setHtml(QString::fromStdString(node->getName()).toHtmlEscaped() + "<br>[<b>" +
                  QString::fromStdString(node->getType()).toHtmlEscaped() + "</b>]");
   auto widths = [this](const std::vector<UITerminal *> &terminals) {
      std::vector<std::optional<double>> list;
      for (const UITerminal *t : terminals) {
         const QtTerminal *item = getQtTerminal(t);
         list.push_back(item ? std::optional<double>(sizeOf(item).width()) : std::nullopt);
      }
      return list;
   };
   // The engine's lists give the order of the terminals; the item maps are sorted by address and
   // could not.
   const std::vector<UITerminal *> ins = node->getInputs();
   const std::vector<UITerminal *> outs = node->getOutputs();
   const NodeLayout layout = layoutNode(label->boundingRect().size(), sizeOf(icon), widths(ins), widths(outs));
   auto place = [this](const std::vector<UITerminal *> &terminals, const std::vector<QPointF> &at) {
      // Only terminals with an item use up a position: for A, B and C with no item for B, A gets
      // the first point and C the second.
      std::size_t next = 0;
      for (const UITerminal *t : terminals)
         if (QtTerminal *item = getQtTerminal(t)) item->setPos(at[next++]);
   };
   place(ins, layout.inputs);
   place(outs, layout.outputs);
   icon->setPos(layout.icon);
   label->setPos(layout.label);
   // The children's rectangle leaves out the node's own, so the frame can shrink as well as grow.
   // Children from (0, 0) to (60, 40) give a frame from (-5, -5) to (65, 45).
   setRect(childrenBoundingRect().adjusted(-5, -5, 5, 5));
   for (QtLink *link : links) link->adjust();
}

std::map<UITerminal *, QtTerminal *> &QtNode::terminalsOf(const UITerminal *terminal) {
   return terminal->isInputTerminal() ? inputs : outputs;
}

// Does no layout; the caller must run redrawNode afterwards.
QtTerminal *QtNode::makeTerminal(UITerminal *terminal) {
   if (!terminal) return nullptr;
   qDebug("QtNode(%s)::addTerminal(UITerminal *uiTerminal = %s)", node ? node->getName().c_str() : "",
          terminal->getName().c_str());
   auto *item = new QtTerminal(this, terminal);
   terminalsOf(terminal)[terminal] = item;
   return item;
}

QtTerminal *QtNode::addTerminal(UITerminal *terminal) {
   QtTerminal *item = makeTerminal(terminal);
   redrawNode();
   return item;
}

void QtNode::removeTerminal(UITerminal *terminal) {
   // Searches both maps by address instead of asking the terminal for its kind, so a terminal that
   // is being removed is not read.
   for (auto *map : {&inputs, &outputs}) {
      const auto it = map->find(terminal);
      if (it == map->end()) continue;
      delete it->second;
      map->erase(it);
      break;
   }
   redrawNode();
}

QtTerminal *QtNode::getQtTerminal(const UITerminal *terminal) const {
   if (!terminal) return nullptr;
   const auto &map = terminal->isInputTerminal() ? inputs : outputs;
   const auto it = map.find(const_cast<UITerminal *>(terminal));
   return it == map.end() ? nullptr : it->second;
}

void QtNode::addQtLink(QtLink *link) {
   links.append(link);
   link->adjust();
}

void QtNode::removeQtLink(QtLink *link) { links.removeAll(link); }

// ---- engine notifications

void QtNode::notifyTerminalAdded(const UINode *n, const UITerminal *terminal) {
   qDebug("QtNode::notifyTerminalAdded(const UINode *node, const UITerminal* terminal  Node: %s Terminal: %s",
          n->getName().c_str(), terminal->getName().c_str());
   addTerminal(const_cast<UITerminal *>(terminal));
}

void QtNode::notifyTerminalRemoved(const UINode *n, const UITerminal *terminal) {
   qDebug("QtNode::notifyTerminalRemoved(const UINode *node = %s, const UITerminal* terminal = %p",
          n->getName().c_str(), static_cast<const void *>(terminal));
   removeTerminal(const_cast<UITerminal *>(terminal));
}

void QtNode::notifyParametersChanged(const UINode *, const UINodeParameters *) {
   std::cerr << "QtNode::notifyParametersChanged(const UINode *node, const UINodeParameters *params)" << std::endl;
}

void QtNode::notifyDestroyed(const UINode *n) {
   qDebug("QtNode::notifyDestroyed(const UINode *node) Node: %p", static_cast<const void *>(n));
   node = nullptr;
}

// A move made in the engine by anyone else moves the item too.
void QtNode::notifyPositionChanged(const UINode *, double x, double y) {
   // During the item's own write to the engine the position is already on its way to the item and
   // must not be set again.
   if (!writingBack) setPos(x, y);
   for (QtLink *link : links) link->adjust();
}

void QtNode::notifyNameChanged(const UINode *, const std::string &) { redrawNode(); }

void QtNode::notifyTypeChanged(const UINode *, const std::string &) { redrawNode(); }

// ---- user actions

QVariant QtNode::itemChange(GraphicsItemChange change, const QVariant &value) {
   // Runs before the item has moved. If the engine notifies during this call, the flag keeps
   // notifyPositionChanged from starting another move inside this one.
   if (change == ItemPositionChange && scene() && node) {
      const QPointF to = value.toPointF();
      writingBack = true;
      node->setPos(to.x(), to.y());
      writingBack = false;
   } else if (change == ItemPositionHasChanged && scene()) {
      // Only now do the terminals have their new scene positions, which the links read.
      for (QtLink *link : links) link->adjust();
      if (view) view->resizeSceneView();
   }
   return QGraphicsRectItem::itemChange(change, value);
}

bool QtNode::isEditable() const {
   return node && node->getNetwork() && node->getNetwork()->getDocument() &&
          node->getNetwork()->getDocument()->isEditable();
}

void QtNode::editProperties() {
   // The dialog opened by the signal runs an event loop in which this item may be deleted, so self
   // is tested before any member is read.
   QPointer<QtNode> self(this);
   emit propertiesRequested(this);
   if (self && node && node->getNetwork()) node->getNetwork()->interfaceChangeNotify();
}

void QtNode::rename() {
   QString name = QString::fromStdString(node->getName());
   if (!askName("Enter new Node Name", tr("Node Name : "), name) || !node) return;
   // The label is not changed here; notifyNameChanged redraws it once the engine has taken the
   // name.
   tryEngine([&] { node->rename(name.toStdString()); });
}

void QtNode::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) {
   update();
   if (event->button() != Qt::LeftButton || !node) return;
   editProperties();
   event->accept();
}

void QtNode::contextMenuEvent(QGraphicsSceneContextMenuEvent *event) {
   if (!isEditable()) return;
   QMenu menu;
   menu.setTitle(tr("Node edit"));
   QAction *properties = menu.addAction(tr("Edit properties"));
   QAction *drawIcon = menu.addAction(tr("Edit icon"));
   QAction *renameIt = menu.addAction(tr("Rename"));
   event->accept();
   QAction *chosen = menu.exec(QCursor::pos());
   // A menu closed without a choice gives null, and the engine node may have gone while it was
   // open.
   if (!chosen || !node) return;
   if (chosen == properties) editProperties();
   else if (chosen == drawIcon) emit iconEditRequested(this);
   else if (chosen == renameIt) rename();
}

}  // namespace NV
