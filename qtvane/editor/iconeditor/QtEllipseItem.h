#ifndef QTELLIPSEITEM_H
#define QTELLIPSEITEM_H

#include "QtRectItem.h"

// An ellipse inscribed in a rectangle shape; it shares the rectangle's handles.
class QtEllipseItem : public QtRectItem {
   Q_OBJECT
public:
   QtEllipseItem(QGraphicsScene *scene, const QPointF &p);

   void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};

#endif
