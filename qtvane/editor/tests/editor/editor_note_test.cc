/*
 * Drives a note on the canvas with synthetic mouse events and checks that the engine's note, its
 * item and the document's modified flag agree afterwards. SetUp() opens the fixture document,
 * whose first note is the subject; the helpers look it up afresh on each call. Text is edited
 * through the note's dialog, so the dialog's answer is queued before the double click.
 */
#include <QLineEdit>
#include <QTextEdit>

#include "QtNote.h"
#include "editor_fixture.h"

using namespace NV;
using namespace NV::test;

namespace {

struct NoteTest : ViewFixture {
   void SetUp() override { open(); }
   UINote *note() const { return net()->getNotes()[0]; }
   QtNote *noteItem() const { return view->noteItem(note()); }
   QPointF position() const {
      double x, y;
      note()->getPos(x, y);
      return {x, y};
   }
   // Edits the note in its dialog, closed with OK or with the window's close.
   void edit(const QString &label, const QString &text, bool ok) {
      // Queued first, because the double click below is what brings the dialog up; the captures
      // are copies.
      onNext<QDialog>([=](QDialog *dialog) {
         dialog->findChild<QLineEdit *>()->setText(label);
         dialog->findChild<QTextEdit *>()->setPlainText(text);
         if (ok) dialog->accept();
         else dialog->close();
      });
      mouse(QEvent::MouseButtonDblClick, centre(noteItem()), Qt::LeftButton, Qt::LeftButton);
   }
};

TEST_F(NoteTest, ShowsTheNote) {
   QtNote *item = noteItem();
   EXPECT_EQ(item->pos(), QPointF(0, 300));
   EXPECT_EQ(item->getLabel()->toPlainText(), "Read me");
   EXPECT_EQ(item->toolTip(), "The note's text");
   EXPECT_EQ(item->rect(), item->getLabel()->boundingRect());
   EXPECT_EQ(item->brush(), QBrush(Qt::yellow, Qt::SolidPattern));
   EXPECT_EQ(item->pen().brush(), item->brush());
   EXPECT_TRUE(item->isVisible());
   EXPECT_FALSE(doc->isModified());

   // The last argument hides the note: it still gets an item in the scene, only an invisible one.
   UINote *hidden = net()->createNote("hidden", "", 0, 0, false);
   ASSERT_NE(view->noteItem(hidden), nullptr);
   EXPECT_EQ(view->noteItem(hidden)->scene(), view->scene());
   EXPECT_FALSE(view->noteItem(hidden)->isVisible());
}

TEST_F(NoteTest, EditsAreStoredHoweverTheDialogCloses) {
   for (const bool ok : {true, false}) {
      const QString label = ok ? "A much longer label than before" : "short";
      // Cleared in each pass, or the first edit's mark would satisfy the second pass too.
      doc->setModified(false);
      edit(label, ok ? "<b>new</b> text" : "", ok);
      EXPECT_EQ(note()->getLabel(), label.toStdString());
      EXPECT_EQ(note()->getText(), ok ? "<b>new</b> text" : "");
      EXPECT_EQ(noteItem()->rect(), noteItem()->getLabel()->boundingRect());
      EXPECT_EQ(noteItem()->toolTip().toStdString(), note()->getText());
      EXPECT_TRUE(doc->isModified());
   }
}

TEST_F(NoteTest, RightDoubleClickDoesNothing) {
   EXPECT_EQ(openedBy([&] {
                mouse(QEvent::MouseButtonDblClick, centre(noteItem()), Qt::RightButton, Qt::RightButton);
             }),
             "none");
}

TEST_F(NoteTest, MovesAreStoredAndMarkTheDocument) {
   const QPointF grip = centre(noteItem());
   mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
   mouse(QEvent::MouseMove, grip + QPointF(30, 20), Qt::NoButton, Qt::LeftButton);
   mouse(QEvent::MouseButtonRelease, grip + QPointF(30, 20), Qt::LeftButton, Qt::NoButton);
   // The landing point is not assumed: engine and item must agree, and both must have left (0,
   // 300).
   EXPECT_EQ(position(), noteItem()->pos());
   EXPECT_NE(position(), QPointF(0, 300));
   EXPECT_TRUE(doc->isModified());
   // Pending events run first, so that a refit of the sheet caused by the move is done.
   QCoreApplication::processEvents();
   EXPECT_EQ(view->fittedRect(), view->scene()->itemsBoundingRect());
}

}  // namespace
