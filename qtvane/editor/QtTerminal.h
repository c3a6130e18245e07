#ifndef NV_QT_TERMINAL_H
#define NV_QT_TERMINAL_H

#include <QGraphicsRectItem>
#include <QObject>
#include <QPointer>
#include <QGraphicsTextItem>
#include <string>

#include "UIDocument.h"

namespace NV {

class QtNode;
class QtLink;
class QtNetTerminal;

// The 10 x 10 square of one node terminal. A press drags a new link from it;
// Shift- and Ctrl-clicks and its menu mark it as a terminal of the network.
class QtTerminal : public QObject, public QGraphicsRectItem {
   Q_OBJECT

 public:
   QtTerminal(QtNode *node, UITerminal *terminal);
   // The hidden end that follows the cursor while a link is dragged.
   QtTerminal(QtNode *node, const std::string &name, int kind, float x, float y);
   ~QtTerminal() override;

   std::string getName() const;
   UITerminal *getUITerminal() const { return terminal; }
   QtNode *getQtNode() const { return node; }
   QtNetTerminal *getNetTerminalItem() const { return netTerminal; }
   // The name and type label; none until first shown.
   QGraphicsTextItem *getInfoText() const { return info; }
   bool isDragging() const { return dragging; }

   void showTerminalInfo(bool show);
   QtNetTerminal *addNetTerminal(UINetTerminal *netTerminal);
   void removeNetTerminal();
   void createIONetTerminal();
   void createCondNetTerminal();

 protected:
   void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
   void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
   void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
   void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;

 private:
   void startDrag(QPointF scenePos);
   void endDrag();
   QtTerminal *targetAt(QPointF scenePos) const;
   // Every other terminal of the scene back to this one's look, info hidden.
   void resetOthers(const QtTerminal *except) const;
   void linkTo(const QtTerminal *target) const;
   void showMenu();

   bool isInput() const;
   void dropNetTerminalLabel();

   QtNode *node;
   // The scene deletes its top-level items when it goes, possibly first.
   QPointer<QtTerminal> dragEnd;
   QPointer<QtLink> dragLink;
   bool dragging = false;
   UITerminal *terminal;
   QtNetTerminal *netTerminal = nullptr;
   QString infoText;
   QPointer<QGraphicsTextItem> info;
};

}  // namespace NV

#endif
