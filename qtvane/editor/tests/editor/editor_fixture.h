#ifndef QTVANE_EDITOR_FIXTURE_H
#define QTVANE_EDITOR_FIXTURE_H

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QtLink.h"
#include "QtNetwork.h"
#include "QtNode.h"
#include "QtTerminal.h"
#include "UIDocument.h"

namespace NV::test {

// MAIN: load -> save, a lone seq and a note; two more networks for the
// sub-network menu.
inline const char fixtureDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Document version="1">
  <Network name="MAIN" type="plain">
    <Node name="load" type="Load" x="0" y="0" />
    <Node name="save" type="Save" x="200" y="0" />
    <Node name="seq" type="Sequence" x="200" y="200" />
    <Link id="1" from="load" output="OUTPUT" to="save" input="INPUT" />
    <Note label="Read me" x="0" y="300" visible="true">The note's text</Note>
  </Network>
  <Network name="sub1" type="plain">
    <Node name="inner" type="Save" x="0" y="0" />
  </Network>
  <Network name="sub2" type="plain" />
</Document>
)";

inline std::unique_ptr<UIDocument> loadDocument(const char *text, bool editable = true) {
   auto doc = std::make_unique<UIDocument>("fixture.n");
   doc->loadFromMemory(text, static_cast<int>(std::strlen(text)));
   doc->setEditable(editable);
   doc->setModified(false);
   return doc;
}

// The answering timers still waiting; a test's end stops them.
inline std::vector<QPointer<QTimer>> &pendingAnswers() {
   static std::vector<QPointer<QTimer>> timers;
   return timers;
}

inline void stopPendingAnswers() {
   for (const QPointer<QTimer> &timer : pendingAnswers()) delete timer.data();
   pendingAnswers().clear();
}

// Runs act on the next modal dialog or pop-up menu of class W that opens,
// from a timer, so that the code under test can block in exec(). Gives up
// after waitMs.
template <class W = QWidget>
void onNext(std::function<void(W *)> act, int waitMs = 60000) {
   auto *timer = new QTimer;
   pendingAnswers().push_back(timer);
   auto started = std::make_shared<QElapsedTimer>();
   started->start();
   QObject::connect(timer, &QTimer::timeout, [timer, act, started, waitMs] {
      W *w = qobject_cast<W *>(QApplication::activePopupWidget());
      if (!w) w = qobject_cast<W *>(QApplication::activeModalWidget());
      if (!w && started->elapsed() < waitMs) return;
      timer->stop();
      timer->deleteLater();
      if (w) act(w);
   });
   timer->start(10);
}

// Runs call and answers the class name of the dialog or menu it opened
// (which is closed), or "none".
inline QString openedBy(const std::function<void()> &call) {
   QString opened = "none";
   onNext<QWidget>([&](QWidget *w) { opened = w->metaObject()->className(); w->close(); }, 200);
   call();
   QTest::qWait(300);
   return opened;
}

// Answers the next one-line prompt with text (cancels it when text is null).
inline void answerPrompt(const QString &text, QString *shownTitle = nullptr) {
   onNext<QInputDialog>([text, shownTitle](QInputDialog *dialog) {
      if (shownTitle) *shownTitle = dialog->windowTitle();
      if (text.isNull()) {
         dialog->reject();
      } else {
         dialog->setTextValue(text);
         dialog->accept();
      }
   });
}

// Closes the next message box, keeping its text.
inline void closeMessage(QString *text) {
   onNext<QMessageBox>([text](QMessageBox *box) {
      *text = box->text();
      box->accept();
   });
}

// Answers the next file dialog with a path (cancels it when path is null),
// keeping the files it offered. The path is typed whole into the name field:
// selectFile alone leaves a focused field as it was (the field has the focus
// once the dialog is active), and makes the path relative to the folder shown
// even when it could not go to the path's own. A dialog that does not hold
// the path, or still refuses it, is cancelled and the test fails, rather than
// waiting forever on the dialog or on its question about replacing a file.
inline void answerFile(const QString &path, QStringList *offered = nullptr) {
   onNext<QFileDialog>([=](QFileDialog *dialog) {
      if (offered) *offered = dialog->selectedFiles();
      if (path.isNull()) {
         dialog->reject();
         return;
      }
      if (QWidget *focused = dialog->focusWidget()) focused->clearFocus();
      dialog->selectFile(path);  // goes to the path's folder and clears the list's selection
      auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
      if (name) name->setText(path);
      const QStringList held = dialog->selectedFiles();
      // The dialog adds its default suffix to a name without one.
      const QString wanted = QFileInfo(path).absoluteFilePath();
      const bool suffixed = !dialog->defaultSuffix().isEmpty() && QFileInfo(path).suffix().isEmpty();
      if (name && held == QStringList{suffixed ? wanted + "." + dialog->defaultSuffix() : wanted})
         static_cast<QDialog *>(dialog)->accept();  // the file dialog's own accept is protected
      if (dialog->isVisible()) {
         ADD_FAILURE() << "the file dialog did not take " << path.toStdString() << ", it held "
                       << held.join(", ").toStdString();
         dialog->reject();
      }
   });
}

// The texts of a menu's entries, "-" for separators, "(off)" after disabled ones.
inline QStringList menuEntries(const QMenu *menu) {
   QStringList entries;
   for (const QAction *a : menu->actions())
      entries << (a->isSeparator() ? QString("-") : a->text() + (a->isEnabled() ? "" : "(off)"));
   return entries;
}

// Chooses an entry of the next pop-up menu (path: entry, or submenu then
// entry), or closes it when path is empty; keeps the top menu's entries.
inline void chooseFromMenu(QStringList path, QStringList *seen = nullptr) {
   onNext<QMenu>([path, seen](QMenu *menu) {
      if (seen) *seen = menuEntries(menu);
      QMenu *current = menu;
      for (int i = 0; i < path.size(); ++i) {
         QAction *found = nullptr;
         for (QAction *a : current->actions())
            if (a->text() == path[i]) found = a;
         ASSERT_NE(found, nullptr) << path[i].toStdString();
         current->setActiveAction(found);
         if (i + 1 == path.size()) {
            QTest::keyClick(current, Qt::Key_Return);
            return;
         }
         ASSERT_NE(found->menu(), nullptr);
         QTest::keyClick(current, Qt::Key_Right);
         current = found->menu();
      }
      menu->close();
   });
}

// A shown view of one network of a document.
struct ViewFixture : ::testing::Test {
   std::unique_ptr<UIDocument> doc;
   std::unique_ptr<QtNetwork> view;

   void open(const char *text = fixtureDocument, const std::string &network = "MAIN", bool editable = true) {
      doc = loadDocument(text, editable);
      view = std::make_unique<QtNetwork>(nullptr, doc->getNetworkNamed(network));
      view->resize(800, 600);
      view->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
   }
   void TearDown() override {
      stopPendingAnswers();
      view.reset();
      doc.reset();
   }

   UINetwork *net() const { return view->getUINetwork(); }
   UINode *node(const std::string &name) const { return net()->getNodeNamed(name); }
   QtNode *item(const std::string &name) const { return view->nodeItem(node(name)); }
   QtTerminal *input(const std::string &name, const std::string &terminal) const {
      return item(name)->getQtTerminal(node(name)->getInputNamed(terminal));
   }
   QtTerminal *output(const std::string &name, const std::string &terminal) const {
      return item(name)->getQtTerminal(node(name)->getOutputNamed(terminal));
   }
   static QPointF centre(const QGraphicsItem *item) { return item->sceneBoundingRect().center(); }
   QPoint toView(QPointF scenePoint) const { return view->mapFromScene(scenePoint); }

   void mouse(QEvent::Type type, QPointF scenePoint, Qt::MouseButton button, Qt::MouseButtons held,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
      const QPoint at = toView(scenePoint);
      QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), button, held, mods);
      QApplication::sendEvent(view->viewport(), &event);
   }
   void click(QPointF scenePoint, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton) {
      mouse(QEvent::MouseButtonPress, scenePoint, button, button, mods);
      mouse(QEvent::MouseButtonRelease, scenePoint, button, Qt::NoButton, mods);
   }
   // Press at from, move in steps to to, release there.
   void drag(QPointF from, QPointF to) {
      mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
      for (int step = 1; step <= 4; ++step)
         mouse(QEvent::MouseMove, from + (to - from) * step / 4.0, Qt::NoButton, Qt::LeftButton);
      mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
   }
   void contextMenu(QPointF scenePoint) {
      const QPoint at = toView(scenePoint);
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
      QApplication::sendEvent(view->viewport(), &event);
   }
   void key(Qt::Key k) { QTest::keyClick(view.get(), k); }

   template <class T>
   int itemsOf() const {
      int n = 0;
      for (QGraphicsItem *i : view->scene()->items())
         if (dynamic_cast<T *>(i)) ++n;
      return n;
   }
};

}  // namespace NV::test

#endif
