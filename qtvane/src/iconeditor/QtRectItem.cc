/*
 * Draws a rectangle that is resized from any corner through four handles. Selecting a handle
 * records in two shared flags which sides follow the pointer, and each later move feeds the
 * pointer position to resize(), which reads those flags. Selection therefore has to come before
 * movement. The flags can flip during a move, so a corner may be pulled across the opposite one.
 */
#include "QtRectItem.h"

#include "QtVertex.h"

#include <QGraphicsScene>

namespace {

// One axis of a resize: the fixed side's coordinate and whether the pointer
// lies beyond it. `lowMoves` says the low side (left or top) follows the
// pointer; it flips when the pointer crosses the fixed side.
struct Axis {
   qreal anchor;
   bool forward;
};

// With low 10, high 50 and the low side moving, p = 30 gives anchor 50 backward, a span of 30 to
// 50. At p = 70 the flag flips and 50 becomes the low side, a span of 50 to 70. When p equals the
// anchor the flag stays as it is.
Axis resizeAxis(bool &lowMoves, qreal low, qreal high, qreal p) {
   if (lowMoves) {
      if (p > high) {
         lowMoves = false;
         return {high, true};
      }
      return {high, false};
   }
   if (low > p) {
      lowMoves = true;
      return {low, false};
   }
   return {low, true};
}

} // namespace

QtRectItem::QtRectItem(QGraphicsScene *scene, const QPointF &p) {
   if (scene)
      scene->addItem(this);
   setAcceptHoverEvents(true);
   setFlags(ItemIsMovable | ItemIsSelectable);
   setRect(QRectF(p, QSizeF(0, 0)));
   for (QtVertex *&vertex : m_vertexes) {
      vertex = new QtVertex(this, scene);
      vertex->hide();
      connect(vertex, &QtVertex::vertexSelected, this, &QtRectItem::vertexSelected);
      connect(vertex, &QtVertex::vertexMoved, this, &QtRectItem::vertexMoved);
   }
}

QtRectItem::~QtRectItem() {
   QtVertex::deleteDetached(this, m_vertexes);
}

void QtRectItem::showVertexes(bool show) {
   QtVertex::showAll(this, m_vertexes, show);
}

void QtRectItem::updateVertexes() {
   const QRectF r = rect();
   // This order, anticlockwise on screen from the top left, is the one cornerFlags() decodes, so
   // the two must change together.
   m_vertexes[0]->setPosition(r.topLeft());
   m_vertexes[1]->setPosition(r.bottomLeft());
   m_vertexes[2]->setPosition(r.bottomRight());
   m_vertexes[3]->setPosition(r.topRight());
}

QRectF QtRectItem::resized(const QRectF &r, bool &leftSideMoves, bool &topSideMoves, const QPointF &p) {
   const Axis x = resizeAxis(leftSideMoves, r.left(), r.right(), p.x());
   const Axis y = resizeAxis(topSideMoves, r.top(), r.bottom(), p.y());
   // Forward means the rectangle runs from the anchor to the pointer, otherwise from the pointer
   // to the anchor. Either way width and height come out zero or positive.
   return QRectF(x.forward ? x.anchor : p.x(), y.forward ? y.anchor : p.y(),
                 x.forward ? p.x() - x.anchor : x.anchor - p.x(),
                 y.forward ? p.y() - y.anchor : y.anchor - p.y());
}

void QtRectItem::resize(const QPointF &p) {
   setRect(resized(rect(), m_leftSideMoves, m_topSideMoves, p));
   updateVertexes();
}

std::pair<bool, bool> QtRectItem::cornerFlags(int index) {
   switch (index) {
   case 1: return {true, false};
   case 2: return {false, false};
   case 3: return {false, true};
   default: return {true, true};
   }
}

void QtRectItem::vertexSelected(bool selected, QtVertex *vertex) {
   if (!selected || !vertex)
      return;
   const auto *found = std::find(std::begin(m_vertexes), std::end(m_vertexes), vertex);
   // A handle that is not in the array counts as index 0, the top left corner.
   const int index = found == std::end(m_vertexes) ? 0 : int(found - std::begin(m_vertexes));
   std::tie(m_leftSideMoves, m_topSideMoves) = cornerFlags(index);
}

void QtRectItem::vertexMoved(QtVertex *, QPointF newPos) {
   resize(newPos);
}

void QtRectItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event) {
   showVertexes(true);
   QGraphicsRectItem::hoverEnterEvent(event);
}

void QtRectItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event) {
   showVertexes(false);
   QGraphicsRectItem::hoverLeaveEvent(event);
}
