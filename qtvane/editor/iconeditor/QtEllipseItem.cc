#include "QtEllipseItem.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

QtEllipseItem::QtEllipseItem(QGraphicsScene *scene, const QPointF &p) : QtRectItem(scene, p) {}

void QtEllipseItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
   // The selection shows as the dashed bounding rectangle, not the toolkit's highlight.
   if (isSelected()) {
      painter->setPen(QPen(Qt::black, 0, Qt::DashLine));
      painter->setBrush(Qt::NoBrush);
      painter->drawPath(shape());
   }
   painter->setPen(pen());
   painter->setBrush(brush());
   painter->drawEllipse(rect());
}
