#ifndef QTRECTITEM_H
#define QTRECTITEM_H

#include "QtShapeItem.h"

#include <QObject>
#include <QPointF>
#include <QRectF>

// A rectangle shape with a handle on each corner. Two flags say which corner
// follows the pointer; the opposite one stays put.
class QtRectItem : public QObject, public QtShapeItem<QGraphicsRectItem> {
   Q_OBJECT
public:
   QtRectItem(QGraphicsScene *scene, const QPointF &p);

   void updateVertexes();
   // Moves the active corner to p.
   void resize(const QPointF &p);

   // The rectangle that resize() makes from r for the pointer at p; updates
   // the two flags when the pointer crosses the fixed corner.
   static QRectF resized(const QRectF &r, bool &leftSideMoves, bool &topSideMoves, const QPointF &p);
   // The flags (left-side-moves, top-side-moves) that grabbing handle `index`
   // sets: 0 top-left, 1 bottom-left, 2 bottom-right, 3 top-right.
   static std::pair<bool, bool> cornerFlags(int index);

public slots:
   void vertexSelected(bool selected, QtVertex *vertex);
   void vertexMoved(QtVertex *vertex, QPointF newPos);

private:
   bool m_leftSideMoves = false;
   bool m_topSideMoves = false;
};

#endif
