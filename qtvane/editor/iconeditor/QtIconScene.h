#ifndef QTICONSCENE_H
#define QTICONSCENE_H

#include <QColor>
#include <QGraphicsScene>
#include <QPointer>
#include <QVector>

class QtRectItem;
class QtEllipseItem;
class QtLineItem;
class QtPolygonItem;
class QAbstractGraphicsShapeItem;

// The icon editor's drawing surface: in a drawing mode a left press starts a
// shape and the moves reshape it; in pointer mode shapes are selected and moved.
class QtIconScene : public QGraphicsScene {
   Q_OBJECT
public:
   enum Mode { RectangleMode, LineMode, EllipseMode, PolygonMode, PointerMode };

   explicit QtIconScene(QObject *parent);
   ~QtIconScene() override;

   Mode mode() const { return m_mode; }
   void setDrawBackground(bool draw) { m_drawBackground = draw; }
   // Each keeps the colour for new shapes and returns whether the first
   // selected item took it.
   bool setItemColor(const QColor &color);
   bool setLineColor(const QColor &color);

public slots:
   void setMode(Mode mode) { m_mode = mode; }

signals:
   void itemInserted();
   void itemInserting(QGraphicsItem *item);

protected:
   void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
   void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
   void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
   void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
   void leftPress(const QPointF &pos);
   void finishPolygon();
   void addEdgeLine(const QPointF &pos);
   void setColours(QAbstractGraphicsShapeItem *shape) const;

   Mode m_mode = PointerMode;
   QColor m_itemColor = Qt::white;
   QColor m_lineColor = Qt::black;
   QtRectItem *m_rect = nullptr;
   QtLineItem *m_line = nullptr;
   QtEllipseItem *m_ellipse = nullptr;
   QtPolygonItem *m_polygon = nullptr;
   // Guarded: the editor's Delete may free an edge line while the polygon is drawn.
   QVector<QPointer<QtLineItem>> m_edgeLines;
   bool m_polygonInProgress = false;
   bool m_drawBackground = true;
};

#endif
