/*
 * Draws a note as a box around its label and carries edits back to it. Moves arrive through
 * itemChange, new texts through the double-click dialog; both are stored in the note and mark its
 * document as modified if something changed. The item shows copies of the note's texts, so update
 * has to follow a change of them.
 */
#include "QtNote.h"

#include <QBrush>
#include <QDialog>
#include <QGraphicsSceneMouseEvent>
#include <QLineEdit>
#include <QPen>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "QtNetwork.h"

namespace NV {

QtNote::QtNote(QtNetwork *view, UINote *note) : note(note), view(view) {
   double x, y;
   note->getPos(x, y);
   setPos(x, y);
   label = new QGraphicsTextItem(this);
   label->setPlainText(QString::fromStdString(note->getLabel()));
   // The box takes its size from the label, so a new label text needs a new rect, as in update.
   setRect(label->boundingRect());
   // A solid yellow box: the item's default brush has no pattern to colour.
   QPen outline = pen();
   const QBrush fill(Qt::yellow, Qt::SolidPattern);
   outline.setBrush(fill);
   setPen(outline);
   setBrush(fill);
   setToolTip(QString::fromStdString(note->getText()));
   // Without geometry notices no move would reach the note.
   setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
   if (!note->isVisible()) hide();
}

void QtNote::update() {
   label->setPlainText(QString::fromStdString(note->getLabel()));
   setRect(label->boundingRect());
   setToolTip(QString::fromStdString(note->getText()));
}

// The note's setters tell nobody, so the document learns of the edit here:
// closing it then asks before losing the edit.
void QtNote::markModified() const {
   if (note->getNetwork() && note->getNetwork()->getDocument()) note->getNetwork()->getDocument()->setModified(true);
}

void QtNote::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) {
   if (event->button() != Qt::LeftButton) return;
   event->accept();
   QDialog dialog;
   auto *layout = new QVBoxLayout(&dialog);
   auto *labelField = new QLineEdit(QString::fromStdString(note->getLabel()));
   auto *textField = new QTextEdit;
   textField->setText(QString::fromStdString(note->getText()));
   auto *ok = new QPushButton(QObject::tr("OK"));
   layout->addWidget(labelField);
   layout->addWidget(textField);
   layout->addWidget(ok);
   QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
   dialog.exec();
   const std::string newLabel = labelField->text().toStdString();
   const std::string newText = textField->toPlainText().toStdString();
   // Comparing first keeps a dialog closed without edits from marking the document as modified.
   if (newLabel != note->getLabel() || newText != note->getText()) {
      note->setLabel(newLabel);
      note->setText(newText);
      markModified();
   }
   update();
}

// The first notice comes before the move and carries the new position, which goes into the note.
// The second comes after it, so the view is resized with the item in place.
QVariant QtNote::itemChange(GraphicsItemChange change, const QVariant &value) {
   if (change == ItemPositionChange && scene()) {
      const QPointF to = value.toPointF();
      double x, y;
      note->getPos(x, y);
      note->setPos(to.x(), to.y());
      // x and y hold the position from before setPos: (10, 20) to (10, 25) counts as a move, (10,
      // 20) again does not.
      if (x != to.x() || y != to.y()) markModified();
   } else if (change == ItemPositionHasChanged && scene()) {
      view->resizeSceneView();
   }
   return QGraphicsRectItem::itemChange(change, value);
}

}  // namespace NV
