/*
 * Draws a polygon that grows one point at a time, with a handle for each point added. Point i and
 * handle i share an index, and that pairing carries a moved handle back to its point:
 * vertexMoved() finds the index, resize() replaces the point and updateVertexes() lines the
 * handles up again.
 */
#include "QtPolygonItem.h"

#include "QtVertex.h"

#include <QGraphicsScene>

QtPolygonItem::QtPolygonItem(QGraphicsScene *scene, const QPointF &p) {
   if (scene)
      scene->addItem(this);
   setAcceptHoverEvents(true);
   setFlags(ItemIsMovable | ItemIsSelectable);
   addVertex(p);
}

QtPolygonItem::~QtPolygonItem() {
   QtVertex::deleteDetached(this, m_vertexes);
}

void QtPolygonItem::showVertexes(bool show) {
   QtVertex::showAll(this, m_vertexes, show);
}

void QtPolygonItem::updateVertexes() {
   const QPolygonF points = polygon();
   // Stops at the shorter list, so three points with two handles would place two handles and read
   // past neither end.
   const qsizetype n = std::min(points.size(), m_vertexes.size());
   for (qsizetype i = 0; i < n; ++i)
      m_vertexes[i]->setPosition(points[i]);
}

void QtPolygonItem::resize(int index, const QPointF &p) {
   QPolygonF points = polygon();
   // An index out of range leaves the polygon alone, though the handles are still put back on its
   // points.
   if (index >= 0 && index < points.size()) {
      points[index] = p;
      setPolygon(points);
   }
   updateVertexes();
}

void QtPolygonItem::addVertex(const QPointF &p) {
   setPolygon(polygon() << p);
   auto *vertex = new QtVertex(this, scene());
   connect(vertex, &QtVertex::vertexMoved, this, &QtPolygonItem::vertexMoved);
   m_vertexes.append(vertex);
   updateVertexes();
}

void QtPolygonItem::vertexMoved(QtVertex *vertex, QPointF newPos) {
   for (qsizetype i = 0; i < m_vertexes.size(); ++i)
      if (m_vertexes[i] == vertex)
         resize(int(i), newPos);
}

void QtPolygonItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event) {
   showVertexes(true);
   QGraphicsPolygonItem::hoverEnterEvent(event);
}

void QtPolygonItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event) {
   showVertexes(false);
   QGraphicsPolygonItem::hoverLeaveEvent(event);
}
