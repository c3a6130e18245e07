/*
 * Draws a link as a line between the centres of two terminals, with a dot at the source and an
 * arrow head. adjust copies the terminals' positions into source and dest, from which the bounds,
 * shape and painting are worked out, so it must run whenever an end moves. The pen width shows the
 * state: 1 at rest, 2 under the mouse and 3 when selected.
 */
#include "QtLink.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPen>

#include "EditorGeometry.h"
#include "QtNode.h"
#include "QtProbeRegistry.h"
#include "QtTerminal.h"

namespace NV {

namespace {

// Links attach to the centre of the 10 x 10 terminal square.
QPointF centreOf(const QtTerminal *terminal) { return terminal->scenePos() + QPointF(5, 5); }

}  // namespace

QtLink::QtLink(QtTerminal *sourceItem, QtTerminal *destItem, UILink *link)
    : fromItem(sourceItem), toItem(destItem), link(link) {
   setFlag(ItemIsSelectable);
   adjust();
   setAcceptHoverEvents(true);
   setPen(QPen(QBrush(Qt::black, Qt::SolidPattern), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

QtLink::~QtLink() {
   // Either end may already be gone; a node that remains must drop its pointer to this link.
   for (const QtTerminal *end : {fromItem.data(), toItem.data()})
      if (end && end->getQtNode()) end->getQtNode()->removeQtLink(this);
}

void QtLink::adjust() {
   if (!hasEnds()) return;
   // Must come before source and dest change, since boundingRect depends on them and the scene
   // needs to know the old area.
   prepareGeometryChange();
   source = centreOf(fromItem);
   dest = centreOf(toItem);
   setLine(QLineF(source, dest));
}

void QtLink::nodePositionChanged(float, float) { adjust(); }

QPolygonF QtLink::arrowHead() const { return linkArrowHead(source, dest, arrowSize); }

QRectF QtLink::boundingRect() const {
   if (!hasEnds()) return {};
   return linkBounds(source, dest, pen().widthF(), arrowSize);
}

QPainterPath QtLink::shape() const {
   QPainterPath path = QGraphicsLineItem::shape();
   path.addPolygon(arrowHead());
   // The same dot as in paint, so that it can be clicked: radius 2 at pen width 1, and 6 at width
   // 3.
   const double radius = 2 * pen().widthF();
   path.addEllipse(source, radius, radius);
   return path;
}

void QtLink::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
   if (!hasEnds()) return;
   painter->setPen(pen());
   painter->setBrush(QBrush(pen().color(), Qt::SolidPattern));
   painter->drawLine(line());
   const double radius = 2 * pen().widthF();
   painter->drawEllipse(line().p1(), radius, radius);
   painter->drawPolygon(arrowHead(), Qt::OddEvenFill);
}

void QtLink::setPenWidth(double width) {
   QPen wider = pen();
   wider.setWidthF(width);
   setPen(wider);
}

QVariant QtLink::itemChange(GraphicsItemChange change, const QVariant &value) {
   // This change arrives before the selection takes effect, so value holds the new state and
   // isSelected still the old one.
   if (change == ItemSelectedChange && scene()) setPenWidth(value.toBool() ? 3 : 1);
   return QGraphicsLineItem::itemChange(change, value);
}

void QtLink::hoverEnterEvent(QGraphicsSceneHoverEvent *) {
   // A selected link keeps its width of 3 while the mouse passes over it.
   if (isSelected()) return;
   setPenWidth(2);
   update();
}

void QtLink::hoverLeaveEvent(QGraphicsSceneHoverEvent *) {
   if (isSelected()) return;
   setPenWidth(1);
   update();
}

// Only the links of a running copy (a read-only document) can be probed.
void QtLink::contextMenuEvent(QGraphicsSceneContextMenuEvent *event) {
   if (!link || !link->getNetwork() || !link->getNetwork()->getDocument() ||
       link->getNetwork()->getDocument()->isEditable())
      return;
   QMenu menu;
   menu.setTitle(tr("Probing"));
   QMenu *probes = menu.addMenu(tr("Probe it!"));
   const QString objectType = QString::fromStdString(link->getFromTerminal()->getType());
   for (const QString &name : QtProbeRegistry::getAllowedProbe(objectType)) probes->addAction(name);
   // Read before the menu opens, so link is not used after the menu's event loop has run.
   // Dismissing the menu gives a null action and no signal.
   const int id = link->getId();
   QAction *chosen = menu.exec(QCursor::pos());
   if (chosen) emit signalLinkProbed(id, chosen->text());
   event->accept();
}

}  // namespace NV
