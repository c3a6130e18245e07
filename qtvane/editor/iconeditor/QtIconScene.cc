/*
 * Turns mouse events into shapes, with the current mode deciding what a left press starts. A
 * rectangle, line or ellipse enters the scene at the press, follows the moves, and is selected and
 * announced at the release. A polygon takes several presses: each adds a point and a temporary
 * edge line, and a right press puts the polygon itself into the scene in place of those lines. The
 * pointers to the shape being drawn carry it from one event to the next, and the scene owns the
 * shapes except a polygon still in progress.
 */
#include "QtIconScene.h"

#include "QtEllipseItem.h"
#include "QtLineItem.h"
#include "QtPolygonItem.h"
#include "QtRectItem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace {

// A one-pixel outline whatever the zoom.
QPen linePen(const QColor &color) {
   return QPen(QBrush(color), 0);
}

// The selected item's own pen and brush, when it has them (rectangles,
// ellipses, polygons and handles, but not lines).
QAbstractGraphicsShapeItem *firstSelectedShape(const QGraphicsScene &scene) {
   const QList<QGraphicsItem *> selected = scene.selectedItems();
   return selected.isEmpty() ? nullptr : dynamic_cast<QAbstractGraphicsShapeItem *>(selected.first());
}

} // namespace

QtIconScene::QtIconScene(QObject *parent) : QGraphicsScene(parent) {}

QtIconScene::~QtIconScene() {
   // A polygon in progress is not in the scene yet, so the scene would not free it.
   delete m_polygon;
}

// Both ends start at pos; until the next press, mouse moves pull the second end of the newest
// edge.
void QtIconScene::addEdgeLine(const QPointF &pos) {
   auto *edge = new QtLineItem(this, pos);
   edge->setPen(linePen(m_lineColor));
   m_edgeLines.append(edge);
}

void QtIconScene::setColours(QAbstractGraphicsShapeItem *shape) const {
   shape->setPen(linePen(m_lineColor));
   shape->setBrush(QBrush(m_itemColor));
}

void QtIconScene::leftPress(const QPointF &pos) {
   // Tested before the mode, so after a tool change left presses still extend the polygon until a
   // right press ends it.
   if (m_polygonInProgress) {
      m_polygon->addVertex(pos);
      addEdgeLine(pos);
      return;
   }
   switch (m_mode) {
   case RectangleMode:
      m_rect = new QtRectItem(this, pos);
      setColours(m_rect);
      break;
   case LineMode:
      m_line = new QtLineItem(this, pos);
      m_line->setPen(linePen(m_lineColor));
      break;
   case EllipseMode:
      m_ellipse = new QtEllipseItem(this, pos);
      setColours(m_ellipse);
      break;
   case PolygonMode:
      // Created without a scene, so only its edge lines show until finishPolygon() adds it.
      m_polygon = new QtPolygonItem(nullptr, pos);
      setColours(m_polygon);
      m_polygonInProgress = true;
      addEdgeLine(pos);
      break;
   case PointerMode:
      break;
   }
}

void QtIconScene::finishPolygon() {
   if (m_polygon && m_mode == PolygonMode) {
      addItem(m_polygon);
      // The finished polygon draws its own outline, so the edge lines go. An edge already freed
      // reads as null here, and deleting null does nothing.
      for (const QPointer<QtLineItem> &edge : std::as_const(m_edgeLines))
         delete edge.data();
      m_edgeLines.clear();
      m_polygon->setSelected(true);
      emit itemInserted();
   } else {
      // The tool changed while drawing: the polygon is dropped and its edges
      // stay as ordinary lines, which the next polygon must not take along.
      delete m_polygon;
      m_edgeLines.clear();
   }
   // Needed in both cases: the scene owns a finished polygon and a dropped one is gone, so the
   // destructor must not delete either again.
   m_polygon = nullptr;
   m_polygonInProgress = false;
}

void QtIconScene::mousePressEvent(QGraphicsSceneMouseEvent *event) {
   if (event->button() == Qt::LeftButton)
      leftPress(event->scenePos());
   else if (event->button() == Qt::RightButton) {
      // The press that finishes a polygon is spent on it: the default
      // handling would take the new polygon's selection away again.
      if (m_polygonInProgress) {
         finishPolygon();
         return;
      }
   } else
      return;
   QGraphicsScene::mousePressEvent(event);
}

void QtIconScene::mouseMoveEvent(QGraphicsSceneMouseEvent *event) {
   const QPointF pos = event->scenePos();
   if (m_mode == RectangleMode && m_rect) {
      m_rect->resize(pos);
      emit itemInserting(m_rect);
   } else if (m_mode == LineMode && m_line) {
      m_line->setLine(QLineF(m_line->line().p1(), pos));
      emit itemInserting(m_line);
   } else if (m_mode == EllipseMode && m_ellipse) {
      m_ellipse->resize(pos);
      emit itemInserting(m_ellipse);
   } else if (m_mode == PolygonMode && m_polygonInProgress) {
      // The list is not empty here, since the press that sets m_polygonInProgress also adds an
      // edge, but the guarded entry may be null.
      if (QtLineItem *edge = m_edgeLines.last()) {
         edge->setLine(QLineF(edge->line().p1(), pos));
         emit itemInserting(edge);
      }
   } else if (m_mode == PointerMode)
      QGraphicsScene::mouseMoveEvent(event);
}

void QtIconScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event) {
   QGraphicsItem *inserted = nullptr;
   if (m_rect && m_mode == RectangleMode)
      inserted = m_rect;
   else if (m_line && m_mode == LineMode)
      inserted = m_line;
   else if (m_ellipse && m_mode == EllipseMode)
      inserted = m_ellipse;
   if (inserted) {
      inserted->setSelected(true);
      emit itemInserted();
   }
   // Cleared on every release, even after a tool change in mid-drag; the shape itself stays in the
   // scene, which owns it.
   m_rect = nullptr;
   m_line = nullptr;
   m_ellipse = nullptr;
   QGraphicsScene::mouseReleaseEvent(event);
}

bool QtIconScene::setItemColor(const QColor &color) {
   m_itemColor = color;
   QAbstractGraphicsShapeItem *shape = firstSelectedShape(*this);
   if (shape)
      shape->setBrush(QBrush(color));
   return shape;
}

bool QtIconScene::setLineColor(const QColor &color) {
   m_lineColor = color;
   QAbstractGraphicsShapeItem *shape = firstSelectedShape(*this);
   if (shape)
      shape->setPen(linePen(color));
   return shape;
}

void QtIconScene::drawBackground(QPainter *painter, const QRectF &rect) {
   if (!m_drawBackground)
      return;
   painter->setBrush(QBrush(Qt::gray));
   painter->drawRect(rect);
   const QRectF r = sceneRect();
   const QRectF rightShadow(r.right(), r.top() + 5, 5, r.height());
   const QRectF bottomShadow(r.left() + 5, r.bottom(), r.width(), 5);
   for (const QRectF &shadow : {rightShadow, bottomShadow})
      if (shadow.intersects(rect) || shadow.contains(rect))
         painter->fillRect(shadow, Qt::darkGray);
   painter->setBrush(QBrush(Qt::white));
   painter->drawRect(r);
   // Tenths of the page: at a width of 200 dx is 20, and the nine vertical lines run from x = 20
   // to x = 180.
   const qreal dx = r.width() / 10;
   const qreal dy = r.height() / 10;
   for (int k = 1; k < 10; ++k)
      painter->drawLine(QPointF(0, k * dy), QPointF(r.width(), k * dy));
   for (int k = 1; k < 10; ++k)
      painter->drawLine(QPointF(k * dx, 0), QPointF(k * dx, r.height()));
}

