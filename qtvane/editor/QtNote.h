#ifndef NV_QT_NOTE_H
#define NV_QT_NOTE_H

#include <QGraphicsRectItem>

#include "UIDocument.h"

namespace NV {

class QtNetwork;

// A note on the canvas: a yellow box with its label, its text as tool tip.
// Double-click edits it; moves are stored in the note.
class QtNote : public QGraphicsRectItem {
 public:
   QtNote(QtNetwork *view, UINote *note);

   UINote *getUINote() const { return note; }
   QGraphicsTextItem *getLabel() const { return label; }
   // Reloads label, size and tool tip from the note.
   void update();

 protected:
   void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
   QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

 private:
   void markModified() const;

   UINote *note;
   QGraphicsTextItem *label;
   QtNetwork *view;
};

}  // namespace NV

#endif
