/*
 * Declares a polygon that is built one point at a time and reshaped by dragging its handles.
 */
#ifndef QTPOLYGONITEM_H
#define QTPOLYGONITEM_H

#include "QtShapeItem.h"

#include <QObject>
#include <QPointF>

// A polygon shape with one handle per point.
class QtPolygonItem : public QObject, public QtShapeItem<QGraphicsPolygonItem> {
   Q_OBJECT
public:
   // With a null scene the polygon belongs to the caller until it is added to one.
   QtPolygonItem(QGraphicsScene *scene, const QPointF &p);

   void updateVertexes();
   void resize(int index, const QPointF &p);
   void addVertex(const QPointF &p);

public slots:
   void vertexMoved(QtVertex *vertex, QPointF newPos);
};

#endif
