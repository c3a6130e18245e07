#ifndef NV_QT_NETWORK_H
#define NV_QT_NETWORK_H

#include <QGraphicsView>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <map>
#include <string>

#include "UIDocument.h"

class QAction;

namespace NV {

class QtDocument;
class QtNetworkScene;
class QtNode;
class QtLink;
class QtNote;
class QtTerminal;

// The canvas of one network. It mirrors the engine network: items are made and
// deleted only when the network notifies it, and user actions become engine
// calls. A view is read-only when its network's document is not editable.
class QtNetwork : public QGraphicsView, public UINetwork::UINetworkObserverIF {
   Q_OBJECT

 public:
   // doc is the document window that shows the view, none for a process window.
   QtNetwork(QtDocument *doc, UINetwork *net);
   ~QtNetwork() override;

   UINetwork *getUINetwork() const { return net; }
   QtDocument *getQtDocument() const { return doc; }
   std::string getName() const;
   bool isReadOnly() const;

   // Fits the scene rectangle to the items once the current change is done.
   void resizeSceneView();
   // The sheet: the items' bounding rectangle as last fitted, (0, 0, 500,
   // 500) until a network of more than two items is fitted. The view's own
   // scene rectangle also holds what it shows.
   QRectF fittedRect() const;
   // Zooms by factor unless a scene unit would end up narrower than 0.07 or
   // wider than 100 view units.
   void scaleView(double factor);

   QtNode *addNode(UINode *node);
   void addLink(UILink *link);
   QtLink *addLink(QtTerminal *from, QtTerminal *to, UILink *link);
   void addQtLink(QtLink *link);
   QtNote *addNote(UINote *note);
   void removeNode(QtNode *node);
   void removeLink(QtLink *link);
   void removeNote(QtNote *note);
   bool isNodeExist(const QString &name) const;

   // The items that show engine objects, none when not shown.
   QtNode *nodeItem(const UINode *node) const;
   QtLink *linkItem(const UILink *link) const;
   QtNote *noteItem(const UINote *note) const;

   // Engine notifications.
   void notifyNodeRemoved(const UINetwork *net, const UINode *node) override;
   void notifyNodeAdded(const UINetwork *net, const UINode *node) override;
   void notifyLinkRemoved(const UINetwork *net, const UILink *link) override;
   void notifyLinkAdded(const UINetwork *net, const UILink *link) override;
   void notifyNoteRemoved(const UINetwork *net, const UINote *note) override;
   void notifyNoteAdded(const UINetwork *net, const UINote *note) override;
   void notifyNetTerminalRemoved(const UINetwork *net, const UINetTerminal *terminal) override;
   void notifyNetTerminalAdded(const UINetwork *net, const UINetTerminal *terminal) override;
   void notifyNameChanged(const UINetwork *net, const std::string &oldName, const std::string &newName) override;
   void notifyDescriptionChanged(const UINetwork *net, const std::string &description) override;
   void notifyDestroyed(const UINetwork *net) override;

 signals:
   // A link of this view asked for a probe.
   void signalLinkProbed(int linkId, QString probeType);
   // The engine renamed the network; the document window retitles its tab.
   void signalNetworkNameChanged(NV::QtNetwork *view, const QString &name);

 public slots:
   void linkProbed(int linkId, const QString &probeType);
   // What a node item's double-click, "Edit properties" and "Edit icon"
   // open: the node properties dialog, modally, and the icon editor of the
   // node's type on top of the view, which tells the node what it saved.
   void editNodeProperties(NV::QtNode *node);
   void editNodeIcon(NV::QtNode *node);
   // Adds a node whose type is the network the action names, at pos.
   void menuTriggered(QAction *action, const QPointF &pos);
   // Asks a new name for the network (never for "MAIN").
   void networkRenameTriggered();

 protected:
   void mousePressEvent(QMouseEvent *event) override;
   void mouseReleaseEvent(QMouseEvent *event) override;
   void mouseDoubleClickEvent(QMouseEvent *event) override;
   void mouseMoveEvent(QMouseEvent *event) override;
   void wheelEvent(QWheelEvent *event) override;
   void keyPressEvent(QKeyEvent *event) override;
   void dragEnterEvent(QDragEnterEvent *event) override;
   void dragMoveEvent(QDragMoveEvent *event) override;
   void dropEvent(QDropEvent *event) override;
   void drawBackground(QPainter *painter, const QRectF &exposed) override;

 private:
   void deleteSelection();
   void fitSceneRect();
   // Makes a node through the engine; a refusal is shown, not thrown.
   void createNode(const QString &name, const QString &type, QPointF pos);
   // Puts an item into the scene and the table, and refits the scene.
   template <class Key, class Item>
   Item *place(std::map<Key *, Item *> &table, Key *key, Item *item);
   template <class Item>
   void removeItem(Item *item);

   QtDocument *doc;
   UINetwork *net;
   std::map<UINode *, QtNode *> nodes;
   std::map<UILink *, QtLink *> links;
   std::map<UINote *, QtNote *> notes;
   bool refitPending = false;

   static QPoint lastCursorPos;
};

}  // namespace NV

#endif
