#ifndef QTPOLYGONITEM_H
#define QTPOLYGONITEM_H

#include <QGraphicsPolygonItem>
#include <QObject>
#include <QPointF>
#include <QVector>

class QtVertex;

// A polygon shape with one handle per point.
class QtPolygonItem : public QObject, public QGraphicsPolygonItem {
   Q_OBJECT
public:
   QtPolygonItem(QGraphicsScene *scene, const QPointF &p);
   ~QtPolygonItem() override;

   void showVertexes(bool show);
   void updateVertexes();
   void resize(int index, const QPointF &p);
   void addVertex(const QPointF &p);

public slots:
   void vertexMoved(QtVertex *vertex, QPointF newPos);

protected:
   void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
   void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
   QVector<QtVertex *> m_vertexes;
};

#endif
