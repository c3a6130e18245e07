/*
 * Draws a line whose two ends can be moved through handles. A handle's vertexMoved signal reaches
 * the slot of the same name, which rebuilds the line with that end replaced and then puts both
 * handles on the ends. Hovering shows the handles and leaving hides them.
 */
#include "QtLineItem.h"

#include "QtVertex.h"

#include <QGraphicsScene>

QtLineItem::QtLineItem(QGraphicsScene *scene, const QPointF &p) {
   if (scene)
      scene->addItem(this);
   setAcceptHoverEvents(true);
   setFlags(ItemIsMovable | ItemIsSelectable);
   // Both ends start at p, so the line has no length until resize() runs.
   setLine(QLineF(p, p));
   for (QtVertex *&vertex : m_vertexes) {
      vertex = new QtVertex(this, scene);
      vertex->hide();
      connect(vertex, &QtVertex::vertexMoved, this, &QtLineItem::vertexMoved);
   }
}

QtLineItem::~QtLineItem() {
   QtVertex::deleteDetached(this, m_vertexes);
}

void QtLineItem::showVertexes(bool show) {
   QtVertex::showAll(this, m_vertexes, show);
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
   // Handle 0 stands for p1 and handle 1 for p2, as in updateVertexes(); another handle changes
   // nothing.
   if (vertex == m_vertexes[0])
      resize(newPos, line().p2());
   else if (vertex == m_vertexes[1])
      resize(line().p1(), newPos);
}

void QtLineItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event) {
   showVertexes(true);
   QGraphicsLineItem::hoverEnterEvent(event);
}

void QtLineItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event) {
   showVertexes(false);
   QGraphicsLineItem::hoverLeaveEvent(event);
}
