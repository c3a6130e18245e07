#ifndef NV_QT_LINK_H
#define NV_QT_LINK_H

#include <QGraphicsLineItem>
#include <QObject>
#include <QPointer>
#include <QPolygonF>

#include "UIDocument.h"

namespace NV {

class QtTerminal;

// A link on the canvas: a line from the centre of its source terminal to the
// centre of its destination, a disc at the source and an arrow at the
// destination. Without an engine link it is the line of a link being dragged.
// In a read-only document it offers the probes that can watch it.
class QtLink : public QObject, public QGraphicsLineItem {
   Q_OBJECT

 public:
   enum { Type = QGraphicsItem::UserType + 2 };

   QtLink(QtTerminal *source, QtTerminal *dest, UILink *link = nullptr);
   ~QtLink() override;

   // Follows the terminals' scene positions.
   void adjust();
   UILink *getUILink() const { return link; }
   QPointF sourcePoint() const { return source; }
   QPointF destPoint() const { return dest; }
   QPolygonF arrowHead() const;

   int type() const override { return Type; }
   QRectF boundingRect() const override;
   QPainterPath shape() const override;
   void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

 signals:
   void signalLinkProbed(int linkId, const QString &probeType);

 public slots:
   void nodePositionChanged(float x, float y);

 protected:
   QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
   void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
   void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
   void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;

 private:
   bool hasEnds() const { return fromItem && toItem; }
   void setPenWidth(double width);

   QPointF source;
   QPointF dest;
   // Terminal items go with their nodes, possibly before the link.
   QPointer<QtTerminal> fromItem;
   QPointer<QtTerminal> toItem;
   UILink *link;
   double arrowSize = 10.0;
};

}  // namespace NV

#endif
