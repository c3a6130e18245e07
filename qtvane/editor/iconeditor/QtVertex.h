#ifndef QTVERTEX_H
#define QTVERTEX_H

#include <QGraphicsRectItem>
#include <QObject>
#include <QPointF>

// A small square handle on a shape's corner, end or point. Dragging it never
// moves the handle itself: it reports the pointer and the shape re-places it.
class QtVertex : public QObject, public QGraphicsRectItem {
   Q_OBJECT
public:
   QtVertex(QGraphicsItem *parent, QGraphicsScene *scene);

   // Centres the 10 x 10 square on a point of the shape.
   void setPosition(const QPointF &p);

signals:
   void vertexSelected(bool selected, QtVertex *vertex);
   void vertexMoved(QtVertex *vertex, QPointF newPos);

protected:
   void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
   void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
   void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
   QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
   void setPenWidth(int width);
};

#endif
