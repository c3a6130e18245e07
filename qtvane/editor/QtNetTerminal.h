#ifndef NV_QT_NET_TERMINAL_H
#define NV_QT_NET_TERMINAL_H

#include <QGraphicsTextItem>

#include "UIDocument.h"

namespace NV {

class QtTerminal;

// The name of a network terminal, beside the terminal item that carries it:
// red left of a network input, red or black right of an output or condition.
// Shift-click removes the marking.
class QtNetTerminal : public QGraphicsTextItem {
 public:
   QtNetTerminal(QtTerminal *owner, UINetTerminal *netTerminal);

   UINetTerminal *getUINetTerminal() const { return netTerminal; }

 protected:
   void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

 private:
   UINetTerminal *netTerminal;
   QtTerminal *owner;
};

}  // namespace NV

#endif
