#ifndef NV_QT_NODE_H
#define NV_QT_NODE_H

#include <QGraphicsRectItem>
#include <QList>
#include <QObject>
#include <QString>
#include <map>

#include "UIDocument.h"

namespace NV {

class QtNetwork;
class QtTerminal;
class QtLink;

// One engine node on the canvas: icon, input terminals left of it, outputs
// right of it, and a label with the name and the type under it. It follows
// the node's notifications and writes the user's moves back to the node.
class QtNode : public QObject, public QGraphicsRectItem, public UINode::UINodeObserverIF {
   Q_OBJECT

 public:
   enum { Type = QGraphicsItem::UserType + 1 };

   QtNode(QtNetwork *view, UINode *node);
   ~QtNode() override;

   UINode *getUINode() const { return node; }
   QtNetwork *getQtNetwork() const { return view; }
   QGraphicsItem *getIcon() const { return icon; }
   QGraphicsTextItem *getLabel() const { return label; }

   QtTerminal *addTerminal(UITerminal *terminal);
   void removeTerminal(UITerminal *terminal);
   QtTerminal *getQtTerminal(const UITerminal *terminal) const;

   void addQtLink(QtLink *link);
   void removeQtLink(QtLink *link);
   QList<QtLink *> edges() const { return links; }

   // Sets the label and lays the children out.
   void redrawNode();

   int type() const override { return Type; }

   void notifyTerminalRemoved(const UINode *node, const UITerminal *terminal) override;
   void notifyTerminalAdded(const UINode *node, const UITerminal *terminal) override;
   void notifyParametersChanged(const UINode *node, const UINodeParameters *params) override;
   void notifyDestroyed(const UINode *node) override;
   void notifyPositionChanged(const UINode *node, double x, double y) override;
   void notifyNameChanged(const UINode *node, const std::string &name) override;
   void notifyTypeChanged(const UINode *node, const std::string &type) override;

   // The SVG icon the node type shows, empty for the default square: the
   // repository's icon when its file exists, else the user's own icon.
   static QString iconPath(const std::string &type);

 signals:
   // Double-click and "Edit properties": the receiver edits the node
   // modally; the network's interface is refreshed when it returns.
   void propertiesRequested(NV::QtNode *node);
   // "Edit icon": the receiver opens the icon editor of the node's type
   // without waiting and reports a saved icon through iconSaved.
   void iconEditRequested(NV::QtNode *node);

 public slots:
   // The icon editor saved an icon (empty: the drawing was empty).
   void iconSaved(const QString &path);

 protected:
   QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
   void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
   void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;

 private:
   // The item of a terminal, laid out by the caller.
   QtTerminal *makeTerminal(UITerminal *terminal);
   void setIcon(const QString &path);
   void editProperties();
   void rename();
   bool isEditable() const;
   std::map<UITerminal *, QtTerminal *> &terminalsOf(const UITerminal *terminal);

   UINode *node;
   QGraphicsTextItem *label = nullptr;
   QList<QtLink *> links;
   QtNetwork *view;
   QGraphicsItem *icon = nullptr;
   std::map<UITerminal *, QtTerminal *> inputs;
   std::map<UITerminal *, QtTerminal *> outputs;
   bool writingBack = false;
};

}  // namespace NV

#endif
