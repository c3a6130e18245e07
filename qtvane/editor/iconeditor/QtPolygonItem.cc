/*
 * Grows a polygon point by point and reshapes it by its handles. addVertex() appends one point and
 * one handle, so handle i belongs to point i, and vertexMoved() uses that shared index to tell
 * resize() which point to replace.
 */
#include "QtPolygonItem.h"

QtPolygonItem::QtPolygonItem(QGraphicsScene *scene, const QPointF &p) : QtShapeItem(scene) {
   addVertex(p);
}

void QtPolygonItem::updateVertexes() {
   const QPolygonF points = polygon();
   const qsizetype n = std::min(points.size(), m_vertexes.size());
   for (qsizetype i = 0; i < n; ++i)
      m_vertexes[i]->setPosition(points[i]);
}

void QtPolygonItem::resize(int index, const QPointF &p) {
   QPolygonF points = polygon();
   if (index >= 0 && index < points.size()) {
      points[index] = p;
      setPolygon(points);
   }
   // Runs even for an index out of range, which changes no point.
   updateVertexes();
}

void QtPolygonItem::addVertex(const QPointF &p) {
   setPolygon(polygon() << p);
   // Shown from the start: a new polygon's handles stay until the pointer first leaves it.
   QtVertex *vertex = addHandle();
   connect(vertex, &QtVertex::vertexMoved, this, &QtPolygonItem::vertexMoved);
   updateVertexes();
}

void QtPolygonItem::vertexMoved(QtVertex *vertex, QPointF newPos) {
   for (qsizetype i = 0; i < m_vertexes.size(); ++i)
      if (m_vertexes[i] == vertex)
         resize(int(i), newPos);
}
