/*
 * Lets each of a line's two handles drag its own end: vertexMoved() pairs the new position with
 * the opposite end, and resize() sets the line before re-placing both handles.
 */
#include "QtLineItem.h"

QtLineItem::QtLineItem(QGraphicsScene *scene, const QPointF &p) : QtShapeItem(scene) {
   // Both ends start at p, so the line has no length until one end moves.
   setLine(QLineF(p, p));
   for (int end = 0; end < 2; ++end) {
      QtVertex *vertex = addHandle();
      vertex->hide();
      connect(vertex, &QtVertex::vertexMoved, this, &QtLineItem::vertexMoved);
   }
}

void QtLineItem::updateVertexes() {
   m_vertexes[0]->setPosition(line().p1());
   m_vertexes[1]->setPosition(line().p2());
}

void QtLineItem::resize(const QPointF &p1, const QPointF &p2) {
   setLine(QLineF(p1, p2));
   updateVertexes();
}

void QtLineItem::vertexMoved(QtVertex *vertex, QPointF newPos) {
   if (vertex == m_vertexes[0])
      resize(newPos, line().p2());
   else if (vertex == m_vertexes[1])
      resize(line().p1(), newPos);
}
