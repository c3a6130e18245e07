/*
 * Drives the icon editor through simulated drags, colour menus and dialog buttons, then checks the
 * icon file, the modified state and the prompts that result. The tests read state held by the
 * fixture: the current editor and its scene, the recorded signals in saved and the messages in
 * prompts. The table tests call open() in each case, so every case starts with an empty drawing,
 * and they clear prompts afterwards wherever prompts are counted. Files are compared both as raw
 * bytes and as a rendered picture, since one shows that nothing changed and the other what a user
 * would see.
 */
#include "drawing.h"

#include "QtLineItem.h"
#include "QtRectItem.h"
#include "QtVertex.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolButton>

namespace {

using Editor = Drawing;

// A file that cannot be opened gives an empty array, just as an empty file does, so callers first
// assert that the save succeeded.
QByteArray contents(const QString &path) {
   QFile file(path);
   return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QImage leaves its pixels uninitialised, so the image is cleared before painting. A pixel with
// alpha 0 afterwards is one that the SVG did not paint.
QImage rendered(const QString &path) {
   QSvgRenderer renderer(path);
   QImage image(24, 24, QImage::Format_ARGB32);
   image.fill(Qt::transparent);
   QPainter painter(&image);
   renderer.render(&painter);
   return image;
}

// Triggers the menu action whose text equals the colour name, so the editor reacts as it would to
// a user's choice. A name that matches no action changes nothing and reports nothing. The button
// must exist under that object name and have a menu, because neither pointer is checked.
void chooseColour(QtIconEditor *editor, const char *button, const QString &colour) {
   for (QAction *action : editor->findChild<QToolButton *>(button)->menu()->actions())
      if (action->text() == colour)
         action->trigger();
}

TEST_F(Editor, ApplyWritesATwentyFourPixelSvgOfTheShapesOnly) {
   draw(QtIconItem::Rectangle, {100, 100}, {300, 300});
   chooseColour(editor, "fillColorButton", "red");
   EXPECT_TRUE(applyEnabled());
   button(QDialogButtonBox::Apply)->click();

   ASSERT_EQ(saved->size(), 1);
   EXPECT_EQ(saved->first().first().toString(), home.path() + "/.norvane/icons/Sum.svg");
   QSvgRenderer renderer(iconFile());
   ASSERT_TRUE(renderer.isValid());
   EXPECT_EQ(renderer.defaultSize(), QSize(24, 24));
   const QImage icon = rendered(iconFile());
   // Scene position 100 lands at 4.8 and 300 at 14.4, which is 0.048 pixels per scene unit. Pixel
   // 10 is therefore inside the rectangle, while pixels 2 and 20 lie before and after it.
   EXPECT_EQ(icon.pixelColor(10, 10), QColor(Qt::red)) << "the rectangle spans 4.8 to 14.4";
   EXPECT_EQ(icon.pixelColor(2, 2).alpha(), 0) << "no canvas, shadow or grid";
   EXPECT_EQ(icon.pixelColor(20, 20).alpha(), 0);
   EXPECT_FALSE(applyEnabled());
   EXPECT_FALSE(editor->isModified());
   EXPECT_TRUE(prompts.isEmpty());
}

TEST_F(Editor, HandlesAndTheSelectionNeverReachTheIcon) {
   draw(QtIconItem::Ellipse, {100, 100}, {300, 300});
   draw(QtIconItem::Rectangle, {200, 200}, {400, 400});
   // The first save is the baseline, taken with every handle hidden and nothing selected. The
   // second save has both turned on, so equal bytes prove that neither gets into the file.
   for (QtVertex *handle : itemsOf<QtVertex>())
      handle->hide();
   scene->clearSelection();
   ASSERT_TRUE(editor->saveIcon());
   const QByteArray plain = contents(iconFile());

   auto *rect = itemsOf<QtRectItem>().first();
   rect->showVertexes(true);
   for (QGraphicsItem *item : scene->items())
      item->setSelected(true);
   ASSERT_TRUE(editor->saveIcon());
   EXPECT_EQ(contents(iconFile()), plain);
   // Only the handles of rect were shown again, so only they are expected to be visible. Saving
   // may hide them for a while but has to restore them.
   for (QtVertex *handle : itemsOf<QtVertex>()) {
      if (handle->parentItem() == rect) {
         EXPECT_TRUE(handle->isVisible()) << "handles shown before the save show again";
      }
   }
}

TEST_F(Editor, AnEmptiedDrawingRemovesTheIcon) {
   draw(QtIconItem::Rectangle, {100, 100}, {300, 300});
   ASSERT_TRUE(editor->saveIcon());
   ASSERT_TRUE(QFile::exists(iconFile()));

   open("Sum"); // the editor never reads the icon: it opens empty
   EXPECT_TRUE(scene->items().isEmpty());
   draw(QtIconItem::Line, {10, 10}, {50, 50});
   // A QPointer becomes null when its object is destroyed, which lets the test see that the line
   // was freed and not merely taken out of the scene.
   QPointer<QtLineItem> line = itemsOf<QtLineItem>().first();
   editor->deleteItem();
   EXPECT_TRUE(line.isNull()) << "a deleted shape is freed";
   // Applying an empty drawing deletes the icon that the earlier save wrote. The signal is still
   // sent once, with an empty path in place of the file's.
   button(QDialogButtonBox::Apply)->click();
   EXPECT_FALSE(QFile::exists(iconFile()));
   ASSERT_EQ(saved->size(), 1);
   EXPECT_EQ(saved->first().first().toString(), QString());
}

TEST_F(Editor, AFailedSaveIsReportedAndKeepsTheDrawingModified) {
   const struct {
      const char *name;
      QString type;
      // Prepares the home folder so that saving must fail. The first case puts a plain file where
      // the .norvane folder is needed, the second puts a folder that is not empty where Sum.svg
      // belongs, and the third needs no preparation because its type name alone leads out of the
      // icon folder.
      std::function<void(const QString &home)> spoil;
   } cases[] = {
      {"the icon folder cannot be made", "Sum",
       [](const QString &home) {
          QFile blocker(home + "/.norvane");
          // A failed ASSERT inside a lambda leaves only the lambda, so the case would still run on
          // after the failure is recorded.
          ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
       }},
      {"the icon file cannot be replaced", "Sum",
       [](const QString &home) { ASSERT_TRUE(QDir(home).mkpath(".norvane/icons/Sum.svg/inside")); }},
      {"the type name leads out of the folder", "../Sum", [](const QString &) {}},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.name);
      QTemporaryDir spoilt;
      // Each case gets a home folder of its own, set before the editor is opened, so that one
      // case's obstacle cannot affect the next.
      qputenv("HOME", spoilt.path().toLocal8Bit());
      c.spoil(spoilt.path());
      open(c.type);
      // Cleared here so that the count below covers only what the drawing and the failed save
      // report.
      prompts.clear();
      draw(QtIconItem::Rectangle, {100, 100}, {300, 300});
      button(QDialogButtonBox::Apply)->click();
      EXPECT_EQ(saved->size(), 0);
      ASSERT_EQ(prompts.size(), 1);
      EXPECT_EQ(prompts.first().icon, QMessageBox::Critical);
      // The drawing stays modified and Apply stays enabled, so the user can try again without
      // drawing anything new.
      EXPECT_TRUE(editor->isModified());
      EXPECT_TRUE(applyEnabled());
      // From .norvane/icons, the name ../Sum would resolve to this path, one folder too high.
      EXPECT_FALSE(QFile::exists(spoilt.path() + "/.norvane/Sum.svg"));
   }
}

TEST_F(Editor, OnlyInsertionsDeletionsStackingAndTakenColoursModify) {
   const struct {
      const char *name;
      std::function<void(Drawing &)> act;
      // The expected state after act, which starts from a saved drawing with its rectangle
      // selected.
      bool modifies;
   } cases[] = {
      {"moving a shape", [](Drawing &d) { d.drag({250, 250}, {260, 270}); }, false},
      {"dragging a handle",
       [](Drawing &d) {
          // Moving over the shape first makes its handles show, so the drag from (200, 200) grabs
          // the top-left handle and not the rectangle itself.
          d.move({250, 250});
          d.drag({200, 200}, {150, 150});
       },
       false},
      {"zooming", [](Drawing &d) { d.editor->findChild<QComboBox *>()->setCurrentText("75%"); }, false},
      {"a fill colour with nothing selected",
       [](Drawing &d) {
          d.scene->clearSelection();
          chooseColour(d.editor, "fillColorButton", "blue");
       },
       false},
      {"a line colour with nothing selected",
       [](Drawing &d) {
          d.scene->clearSelection();
          chooseColour(d.editor, "lineColorButton", "blue");
       },
       false},
      {"a fill colour that the shape takes",
       [](Drawing &d) { chooseColour(d.editor, "fillColorButton", "blue"); }, true},
      {"a line colour that the shape takes",
       [](Drawing &d) { chooseColour(d.editor, "lineColorButton", "red"); }, true},
      {"bring to front with nothing selected",
       [](Drawing &d) {
          // Without a selection there is nothing to restack, so this leaves the drawing
          // unmodified, unlike deleteItem() in the same situation below.
          d.scene->clearSelection();
          d.editor->bringToFront();
       },
       false},
      {"bring to front", [](Drawing &d) { d.editor->bringToFront(); }, true},
      {"send to back", [](Drawing &d) { d.editor->sendToBack(); }, true},
      {"delete with nothing selected",
       [](Drawing &d) {
          // deleteItem() marks the drawing as modified even when there is nothing to remove.
          d.scene->clearSelection();
          d.editor->deleteItem();
       },
       true},
      {"a new shape", [](Drawing &d) { d.draw(QtIconItem::Line, {10, 10}, {40, 40}); }, true},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.name);
      open("Sum");
      draw(QtIconItem::Rectangle, {200, 200}, {300, 300});
      // Saving resets the modified state that drawing the rectangle has just set. Without it, the
      // cases that expect no modification could not pass.
      button(QDialogButtonBox::Apply)->click();
      ASSERT_FALSE(applyEnabled());
      itemsOf<QtRectItem>().first()->setSelected(true); // saving cleared the selection
      c.act(*this);
      EXPECT_EQ(editor->isModified(), c.modifies);
      EXPECT_EQ(applyEnabled(), c.modifies);
   }
}

TEST_F(Editor, OkAsksAboutAModifiedIconAndCancelNeverDoes) {
   const struct {
      const char *name;
      bool draw;
      QDialogButtonBox::StandardButton clicked;
      // The reply given if a prompt appears. The cases that expect no prompt have one too, chosen
      // to expose an unwanted prompt: Cancel would keep the unmodified editor open, and Yes would
      // write the icon of a cancelled one.
      QMessageBox::StandardButton answer;
      bool asked, closed, written;
   } cases[] = {
      {"OK unmodified", false, QDialogButtonBox::Ok, QMessageBox::Cancel, false, true, false},
      {"OK, save", true, QDialogButtonBox::Ok, QMessageBox::Yes, true, true, true},
      {"OK, don't save", true, QDialogButtonBox::Ok, QMessageBox::No, true, true, false},
      {"OK, cancel", true, QDialogButtonBox::Ok, QMessageBox::Cancel, true, false, false},
      {"Cancel", true, QDialogButtonBox::Cancel, QMessageBox::Yes, false, true, false},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.name);
      // Removes what an earlier case wrote, so that a file found at the end comes from this case.
      QFile::remove(iconFile());
      open("Sum");
      prompts.clear();
      // The reply has to be in place before the click, because the click is what brings up the
      // prompt.
      answer = c.answer;
      if (c.draw)
         draw(QtIconItem::Rectangle, {100, 100}, {300, 300});
      button(c.clicked)->click();
      // deleteLater() only posts an event, and no event loop runs here to deliver it. Sending it
      // by hand lets the editor pointer become null before it is checked.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      ASSERT_EQ(prompts.size(), c.asked ? 1 : 0);
      if (c.asked) {
         EXPECT_EQ(prompts.first().title, "QtDocument");
         EXPECT_EQ(prompts.first().text, "The icon : 'Sum' was modified.\nDo you want to save the changes?");
      }
      EXPECT_EQ(editor.isNull(), c.closed) << "the editor deletes itself on close";
      EXPECT_EQ(QFile::exists(iconFile()), c.written);
      // Cancelling the prompt must leave both the editor and its unsaved changes in place.
      if (!c.closed) {
         EXPECT_TRUE(editor->isModified());
      }
   }
}

TEST_F(Editor, StackingRaisesAndLowersTheSelectedShapeOverWhatItTouches) {
   draw(QtIconItem::Rectangle, {100, 100}, {300, 300});
   draw(QtIconItem::Rectangle, {200, 200}, {400, 400});
   // The rectangles overlap from 200 to 300. (150, 150) is covered by the first alone and (350,
   // 350) by the second alone, so each lookup finds its shape whatever the stacking.
   auto *first = dynamic_cast<QtRectItem *>(scene->itemAt(reached({150, 150}), QTransform()));
   auto *second = dynamic_cast<QtRectItem *>(scene->itemAt(reached({350, 350}), QTransform()));
   ASSERT_TRUE(first && second && first != second);
   EXPECT_GT(second->zValue(), first->zValue()) << "a shape being drawn rises above what it covers";

   // The shape drawn last is still selected, so the selection is cleared to make the stacking
   // calls act on the first one.
   scene->clearSelection();
   first->setSelected(true);
   editor->bringToFront();
   EXPECT_GT(first->zValue(), second->zValue());
   editor->sendToBack();
   EXPECT_LT(first->zValue(), second->zValue());
}

TEST_F(Editor, DeletingAHandleLeavesItWithItsShapeUntilTheShapeGoes) {
   draw(QtIconItem::Rectangle, {100, 100}, {300, 300});
   auto *rect = itemsOf<QtRectItem>().first();
   rect->showVertexes(true);
   // The rectangle is selected after being drawn. Clearing that leaves the handle as the only
   // thing deleteItem() can take.
   scene->clearSelection();
   QPointer<QtVertex> handle = itemsOf<QtVertex>().first();
   handle->setSelected(true);
   editor->deleteItem();
   // The handle leaves the scene but stays allocated, because its shape still uses it, as the
   // resize below shows.
   ASSERT_FALSE(handle.isNull());
   EXPECT_EQ(handle->scene(), nullptr);
   rect->resize({350, 350}); // the shape keeps placing its removed handle

   // The scene no longer holds the handle, so freeing it falls to the shape, and deleting the
   // shape must do it.
   rect->setSelected(true);
   editor->deleteItem();
   EXPECT_TRUE(handle.isNull()) << "the shape frees its removed handle";
   EXPECT_TRUE(scene->items().isEmpty());
}

} // namespace
