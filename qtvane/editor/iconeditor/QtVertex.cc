/*
 * Implements a handle that reports to its shape through signals instead of acting on it: selection
 * changes go out from itemChange() and drags from mouseMoveEvent(). A thicker pen marks a hovered
 * or selected handle.
 */
#include "QtVertex.h"

#include <QBrush>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPen>

QtVertex::QtVertex(QGraphicsItem *parent, QGraphicsScene *scene) : QGraphicsRectItem(parent) {
   // A child item joins its parent's scene by itself.
   if (!parent && scene)
      scene->addItem(this);
   setAcceptHoverEvents(true);
   setFlags(ItemIsSelectable | ItemIsMovable);
   setPen(QPen(Qt::darkGray, 1));
   setBrush(QBrush(Qt::transparent));
}

void QtVertex::setPosition(const QPointF &p) {
   // Only the rect changes, not the item's position; while that is (0, 0), event->pos() is already
   // in the shape's coordinates.
   setRect(p.x() - 5, p.y() - 5, 10, 10);
}

void QtVertex::setPenWidth(int width) {
   QPen p = pen();
   p.setWidth(width);
   setPen(p);
}

void QtVertex::hoverEnterEvent(QGraphicsSceneHoverEvent *event) {
   if (!isSelected())
      setPenWidth(2);
   QGraphicsRectItem::hoverEnterEvent(event);
}

void QtVertex::hoverLeaveEvent(QGraphicsSceneHoverEvent *event) {
   if (!isSelected())
      setPenWidth(1);
   QGraphicsRectItem::hoverLeaveEvent(event);
}

void QtVertex::mouseMoveEvent(QGraphicsSceneMouseEvent *event) {
   // The shape reshapes and re-places the handle; the default move would
   // drag the handle away from its corner.
   emit vertexMoved(this, event->pos());
}

QVariant QtVertex::itemChange(GraphicsItemChange change, const QVariant &value) {
   // This notice comes before isSelected() changes, so the new state is taken from value.
   if (change == ItemSelectedChange && scene()) {
      const bool selected = value.toBool();
      emit vertexSelected(selected, this);
      setPenWidth(selected ? 2 : 1);
   }
   return QGraphicsRectItem::itemChange(change, value);
}
