#include "QtRectItem.h"

namespace {

// One axis of a resize: the fixed side's coordinate and whether the pointer
// lies beyond it. `lowMoves` says the low side (left or top) follows the
// pointer; it flips when the pointer crosses the fixed side.
struct Axis {
   qreal anchor;
   bool forward;
};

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

QtRectItem::QtRectItem(QGraphicsScene *scene, const QPointF &p) : QtShapeItem(scene) {
   setRect(QRectF(p, QSizeF(0, 0)));
   // Handles in corner order: top-left, bottom-left, bottom-right, top-right.
   for (int corner = 0; corner < 4; ++corner) {
      QtVertex *vertex = addHandle();
      vertex->hide();
      connect(vertex, &QtVertex::vertexSelected, this, &QtRectItem::vertexSelected);
      connect(vertex, &QtVertex::vertexMoved, this, &QtRectItem::vertexMoved);
   }
}

void QtRectItem::updateVertexes() {
   const QRectF r = rect();
   m_vertexes[0]->setPosition(r.topLeft());
   m_vertexes[1]->setPosition(r.bottomLeft());
   m_vertexes[2]->setPosition(r.bottomRight());
   m_vertexes[3]->setPosition(r.topRight());
}

QRectF QtRectItem::resized(const QRectF &r, bool &leftSideMoves, bool &topSideMoves, const QPointF &p) {
   const Axis x = resizeAxis(leftSideMoves, r.left(), r.right(), p.x());
   const Axis y = resizeAxis(topSideMoves, r.top(), r.bottom(), p.y());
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
   std::tie(m_leftSideMoves, m_topSideMoves) = cornerFlags(int(m_vertexes.indexOf(vertex)));
}

void QtRectItem::vertexMoved(QtVertex *, QPointF newPos) {
   resize(newPos);
}
