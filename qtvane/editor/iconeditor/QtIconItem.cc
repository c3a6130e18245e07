/*
 * Builds one shape kind's outline around the origin, as a polygon or an ellipse, and paints it as
 * a tool picture.
 */
#include "QtIconItem.h"

#include <QPainter>

QtIconItem::QtIconItem(DiagramType diagramType) : m_diagramType(diagramType) {
   switch (diagramType) {
   case Rectangle:
      // The first point is repeated at the end because drawPolyline() does not close an outline.
      m_polygon << QPointF(-100, -100) << QPointF(100, -100) << QPointF(100, 100) << QPointF(-100, 100)
                << QPointF(-100, -100);
      break;
   case Line:
      m_polygon << QPointF(-100, -100) << QPointF(-95, -100) << QPointF(105, 100) << QPointF(100, 100)
                << QPointF(-100, -100);
      break;
   case Ellipse:
      m_ellipse = QRectF(-100, -80, 200, 160);
      break;
   case Polygon:
      m_polygon << QPointF(-120, -80) << QPointF(-70, 80) << QPointF(120, 80) << QPointF(70, -80)
                << QPointF(-120, -80);
      break;
   }
}

QPixmap QtIconItem::image() const {
   QPixmap pixmap(250, 250);
   pixmap.fill(Qt::transparent);
   QPainter painter(&pixmap);
   painter.setPen(QPen(Qt::black, 8, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
   // Moves the origin to the pixmap's centre: the widest outline reaches 120 from it, leaving 5
   // for the pen's half-width of 4.
   painter.translate(125, 125);
   if (m_diagramType == Ellipse)
      painter.drawEllipse(m_ellipse);
   else
      painter.drawPolyline(m_polygon);
   return pixmap;
}
