#ifndef QTICONITEM_H
#define QTICONITEM_H

#include <QPixmap>
#include <QPolygonF>
#include <QRectF>

// One of the four shape kinds of the icon editor, with the outline that its
// tool button shows.
class QtIconItem {
public:
   enum DiagramType { Rectangle, Line, Ellipse, Polygon };

   explicit QtIconItem(DiagramType diagramType);

   DiagramType diagramType() const { return m_diagramType; }
   // The tool picture: the outline in black on a transparent 250 x 250 pixmap.
   QPixmap image() const;

private:
   DiagramType m_diagramType;
   QPolygonF m_polygon;
   QRectF m_ellipse;
};

#endif
