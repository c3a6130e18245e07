/*
 * Places a network terminal's label beside its owner item and turns a Shift-click into a request
 * to the owner to drop it.
 */
#include "QtNetTerminal.h"

#include <QGraphicsSceneMouseEvent>

#include "QtTerminal.h"

namespace NV {

QtNetTerminal::QtNetTerminal(QtTerminal *owner, UINetTerminal *netTerminal)
    : QGraphicsTextItem(owner), netTerminal(netTerminal), owner(owner) {
   setPlainText(QString::fromStdString(netTerminal->getName()));
   const double width = boundingRect().width();
   switch (netTerminal->getType()) {
      case UINetTerminal::INPUT:
         setDefaultTextColor(QColor(255, 0, 0, 255));
         // The text's width is subtracted so that its right edge ends 15 units left of the owner's
         // origin: a label 40 wide starts at x = -55.
         setPos(-15 - width, -5);
         break;
      case UINetTerminal::OUTPUT:
         setDefaultTextColor(QColor(255, 0, 0, 255));
         setPos(15, -5);
         break;
      case UINetTerminal::CONDITION:
         setDefaultTextColor(QColor(0, 0, 0, 255));
         setPos(15, -5);
         break;
   }
}

// Only Shift-click does anything: the label is neither selected, moved nor edited.
void QtNetTerminal::mousePressEvent(QGraphicsSceneMouseEvent *event) {
   if (event->button() != Qt::LeftButton || event->modifiers() != Qt::ShiftModifier) return;
   owner->removeNetTerminal();
   event->accept();
}

}  // namespace NV
