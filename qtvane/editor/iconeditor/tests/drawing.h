/*
 * Provides a test fixture that opens a real editor window and draws in it with synthetic mouse
 * events. Points are given in scene coordinates and mapped to viewport pixels, then sent to the
 * view's viewport, so the view and scene handle them as user input. Questions the editor asks are
 * recorded and answered from a preset field, and a signal spy records each iconSaved.
 */
#ifndef ICONEDITOR_TESTS_DRAWING_H
#define ICONEDITOR_TESTS_DRAWING_H

#include "QtIconEditor.h"
#include "QtIconScene.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

// An icon editor in a home folder of its own, driven by mouse events on its view.
class Drawing : public ::testing::Test {
public:
   void SetUp() override {
      ASSERT_TRUE(home.isValid());
      // Set before the first editor is created, so that it starts with the temporary home folder.
      qputenv("HOME", home.path().toLocal8Bit());
      open("Sum");
   }
   // The guarded pointer is null if the editor has already deleted itself on close, and deleting
   // null does nothing.
   void TearDown() override { delete editor.data(); }

   // Replaces the current editor and renews view, scene and spy, which belong to one editor;
   // recorded prompts and the chosen answer carry over.
   void open(const QString &type) {
      delete editor.data();
      editor = new QtIconEditor(nullptr, type);
      editor->setPrompt([this](QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text,
                               QMessageBox::StandardButtons, QMessageBox::StandardButton) {
         prompts.append({icon, title, text});
         return answer;
      });
      editor->show();
      view = editor->findChild<QGraphicsView *>();
      scene = editor->findChild<QtIconScene *>();
      saved = std::make_unique<QSignalSpy>(editor.data(), &QtIconEditor::iconSaved);
   }

   QString iconFile() const { return QtIconEditor::iconPath(home.path(), "Sum"); }

   QPoint at(QPointF p) const { return view->mapFromScene(p); }
   // The scene point that a press at p really reaches, after the view's rounding.
   QPointF reached(QPointF p) const { return view->mapToScene(at(p)); }

   // Mouse events go straight to the viewport, as the window system would
   // deliver them; moves without a button also reach the scene as hover.
   void press(QPointF p, Qt::MouseButton button = Qt::LeftButton) {
      // A press event's button state already includes the button going down, while a release
      // event's no longer includes the one going up, so both update the state before sending.
      buttons |= button;
      send(QEvent::MouseButtonPress, p, button);
   }
   void move(QPointF p) { send(QEvent::MouseMove, p, Qt::NoButton); }
   void release(QPointF p, Qt::MouseButton button = Qt::LeftButton) {
      buttons &= ~button;
      send(QEvent::MouseButtonRelease, p, button);
   }
   void send(QEvent::Type type, QPointF p, Qt::MouseButton button) {
      const QPoint pos = at(p);
      QMouseEvent event(type, pos, view->viewport()->mapToGlobal(pos), button, buttons, Qt::NoModifier);
      QCoreApplication::sendEvent(view->viewport(), &event);
   }
   // Two moves, through the midpoint, so that the shape is resized more than once before the
   // release.
   void drag(QPointF from, QPointF to) {
      press(from);
      move((from + to) / 2);
      move(to);
      release(to);
   }

   // The shape tools are recognised as the first group that is not exclusive; chooseTool() needs
   // one to exist and its button ids to be DiagramType values.
   QButtonGroup *shapeButtons() const {
      for (QButtonGroup *group : editor->findChildren<QButtonGroup *>())
         if (!group->exclusive())
            return group;
      return nullptr;
   }
   void chooseTool(QtIconItem::DiagramType type) { shapeButtons()->button(type)->click(); }
   void draw(QtIconItem::DiagramType type, QPointF from, QPointF to) {
      chooseTool(type);
      drag(from, to);
   }
   QAbstractButton *button(QDialogButtonBox::StandardButton which) const {
      return editor->findChild<QDialogButtonBox *>()->button(which);
   }
   bool applyEnabled() const { return button(QDialogButtonBox::Apply)->isEnabled(); }

   template <class T> QList<T *> itemsOf() const {
      QList<T *> found;
      // The scene's list includes child items, so handles can be found as well as shapes.
      for (QGraphicsItem *item : scene->items())
         if (auto *t = dynamic_cast<T *>(item))
            found.append(t);
      return found;
   }

   struct Prompt {
      QMessageBox::Icon icon;
      QString title;
      QString text;
   };

   QTemporaryDir home;
   QPointer<QtIconEditor> editor;
   QGraphicsView *view = nullptr;
   QtIconScene *scene = nullptr;
   std::unique_ptr<QSignalSpy> saved;
   QList<Prompt> prompts;
   // Returned for every question until a test sets another value.
   QMessageBox::StandardButton answer = QMessageBox::Cancel;
   Qt::MouseButtons buttons;
};

#endif
