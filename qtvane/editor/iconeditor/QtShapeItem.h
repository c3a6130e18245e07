#ifndef QTSHAPEITEM_H
#define QTSHAPEITEM_H

#include "QtVertex.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QVector>

// What the icon editor's shapes share over their graphics item class: a
// movable, selectable item whose handles show while the pointer is over it.
template <class Item> class QtShapeItem : public Item {
public:
   void showVertexes(bool show) {
      for (QtVertex *vertex : m_vertexes)
         vertex->setVisible(show);
      this->update();
   }

protected:
   explicit QtShapeItem(QGraphicsScene *scene) {
      if (scene)
         scene->addItem(this);
      this->setAcceptHoverEvents(true);
      this->setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable);
   }

   // A handle that the editor's Delete took out of the scene is no longer a
   // child item, so the shape frees it itself.
   ~QtShapeItem() override {
      for (QtVertex *vertex : m_vertexes)
         if (vertex->parentItem() != this)
            delete vertex;
   }

   QtVertex *addHandle() {
      auto *vertex = new QtVertex(this, this->scene());
      m_vertexes.append(vertex);
      return vertex;
   }

   void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override {
      showVertexes(true);
      Item::hoverEnterEvent(event);
   }
   void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override {
      showVertexes(false);
      Item::hoverLeaveEvent(event);
   }

   QVector<QtVertex *> m_vertexes;
};

#endif
