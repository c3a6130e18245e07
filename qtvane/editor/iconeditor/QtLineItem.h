#ifndef QTLINEITEM_H
#define QTLINEITEM_H

#include "QtShapeItem.h"

#include <QObject>
#include <QPointF>

// A line shape with a handle on each end.
class QtLineItem : public QObject, public QtShapeItem<QGraphicsLineItem> {
   Q_OBJECT
public:
   QtLineItem(QGraphicsScene *scene, const QPointF &p);

   void updateVertexes();
   void resize(const QPointF &p1, const QPointF &p2);

public slots:
   void vertexMoved(QtVertex *vertex, QPointF newPos);
};

#endif
