#ifndef NV_QT_NETWORK_SCENE_H
#define NV_QT_NETWORK_SCENE_H

#include <QGraphicsScene>

namespace NV {

class QtNetwork;

// The scene of a network view; its background menu adds sub-network nodes.
class QtNetworkScene : public QGraphicsScene {
   Q_OBJECT

 public:
   explicit QtNetworkScene(QtNetwork *view);
   QtNetwork *getQtNetwork() const { return view; }

 protected:
   void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;

 private:
   QtNetwork *view;
};

}  // namespace NV

#endif
