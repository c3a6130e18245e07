#ifndef QTVERTEX_H
#define QTVERTEX_H

#include <QGraphicsRectItem>
#include <QObject>
#include <QPointF>

#include <span>

// A small square handle on a shape's corner, end or point. Dragging it never
// moves the handle itself: it reports the pointer and the shape re-places it.
class QtVertex : public QObject, public QGraphicsRectItem {
   Q_OBJECT
public:
   QtVertex(QGraphicsItem *parent, QGraphicsScene *scene);

   // Centres the 10 x 10 square on a point of the shape.
   void setPosition(const QPointF &p);

   // Shows or hides a shape's handles and repaints the shape.
   static void showAll(QGraphicsItem *shape, std::span<QtVertex *const> vertexes, bool show);
   // Frees the handles that the editor's Delete took out of their shape: they
   // are no longer child items, so the shape's own destruction would miss them.
   static void deleteDetached(const QGraphicsItem *shape, std::span<QtVertex *const> vertexes);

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
