#ifndef QTLINEITEM_H
#define QTLINEITEM_H

#include <QGraphicsLineItem>
#include <QObject>
#include <QPointF>

class QtVertex;

// A line shape with a handle on each end.
class QtLineItem : public QObject, public QGraphicsLineItem {
   Q_OBJECT
public:
   QtLineItem(QGraphicsScene *scene, const QPointF &p);
   ~QtLineItem() override;

   void showVertexes(bool show);
   void updateVertexes();
   void resize(const QPointF &p1, const QPointF &p2);

public slots:
   void vertexMoved(QtVertex *vertex, QPointF newPos);

protected:
   void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
   void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
   QtVertex *m_vertexes[2];
};

#endif
