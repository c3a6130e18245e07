/*
 * Works the main window as a user would, through its menu slots, dialogs and close events, and
 * checks the tabs, titles, files and message boxes that result. Each MainWindowTest gets its own
 * window and temporary folder; fixture() writes a document there with the engine, and saved files
 * are read back into a separate UIDocument, independent of the window. A slot that opens a dialog
 * returns only once it is closed, so answers are queued before the call. TearDown() drops unused
 * answers and clears modified marks, so that no question holds up the run.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include "QtDLManager.h"
#include "QtDocument.h"
#include "QtIORedirector.h"
#include "QtNetwork.h"
#include "QtNodeTreeView.h"
#include "QtNorvane.h"
#include "UIDocument.h"
#include "UINodeRepository.h"
#include "editor_fixture.h"

using namespace NV;
using namespace NV::test;

namespace {

// A file that cannot be opened reads as empty.
QByteArray readFile(const QString &path) {
   QFile file(path);
   return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers the next message box with button, keeping its title and text.
void answerBox(QMessageBox::StandardButton button, QString *title = nullptr, QString *text = nullptr) {
   // The pointers are copied, so what they point to must live until the box opens. The button must
   // be one the box has, as QMessageBox::button() returns null for others.
   onNext<QMessageBox>([=](QMessageBox *box) {
      if (title) *title = box->windowTitle();
      if (text) *text = box->text();
      box->button(button)->click();
   });
}

QStringList tabTexts(const QtDocument *document) {
   QStringList texts;
   for (int i = 0; i < document->tabs()->count(); i++) texts << document->tabs()->tabText(i);
   return texts;
}

// A main window with a folder for its files. The fixture document is saved
// by the engine itself, so that its text is the engine's own.
class MainWindowTest : public ::testing::Test {
 protected:
   // Removed with its files when the fixture object is destroyed, which is after TearDown() has
   // deleted the window.
   QTemporaryDir folder;
   QtNorvane *window = nullptr;

   void SetUp() override {
      window = new QtNorvane;
      window->show();
   }
   void TearDown() override {
      // Comes first, because an unused handler may refer to locals of the test body, which are
      // gone by now.
      stopPendingAnswers();
      // Whatever is still modified closes without a question.
      for (QMdiSubWindow *sub : window->workspace()->subWindowList())
         if (auto *document = qobject_cast<QtDocument *>(sub->widget()))
            if (document->getDocument()) document->getDocument()->setModified(false);
      delete window;
   }
   QString path(const QString &name) const { return folder.filePath(name); }

   // Writes fixture.n and returns its path. The networks MAIN, loop and side are added in the
   // order in which the tabs are expected later; loop is of the iterator type, 1.
   QString fixture() {
      UIDocument document(path("fixture.n").toStdString());
      UINetwork *main = document.addNetwork("MAIN", UINetwork::Type(0));
      main->createNode("one", "Constant", 10, 20);
      main->createNote("Why", "It counts", 5, 5, true);
      document.addNetwork("loop", UINetwork::Type(1));
      document.addNetwork("side", UINetwork::Type(0));
      document.save();
      return path("fixture.n");
   }
   QtDocument *current() const { return window->activeDocument(); }
};

}  // namespace

TEST_F(MainWindowTest, BuildsItsMenusAndDock) {
   EXPECT_EQ(window->windowTitle(), "Norvane");
   EXPECT_EQ(window->size(), QSize(1024, 768));
   EXPECT_EQ(window->findChild<QtNodeTreeView *>("treeView"), window->palette());
   auto *dock = qobject_cast<QDockWidget *>(window->palette()->parentWidget());
   ASSERT_NE(dock, nullptr);
   EXPECT_EQ(dock->windowTitle(), "Toolbox");
   // The feature that allows closing is absent, so the toolbox can be moved and floated but not
   // closed by the user.
   EXPECT_EQ(dock->features(), QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
   EXPECT_EQ(dock->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
   QStringList menus;
   // Each menu becomes one line, such as "&Preferences: " for the one without entries, so that a
   // failure shows the whole menu bar.
   for (QAction *menu : window->menuBar()->actions()) {
      QStringList entries;
      for (QAction *action : menu->menu()->actions()) entries << (action->isSeparator() ? "-" : action->text());
      menus << menu->text() + ": " + entries.join(", ");
   }
   EXPECT_EQ(menus, (QStringList{
                        "&File: New Document, Load Document, Save Document, Save Document As, -, "
                        "Connect to a remote process",
                        "Network: newNetwork, newIteratorNetwork, -, renameNetwork, removeNetwork",
                        "&Preferences: ",
                        "&About: Norvane Info, Norvane Authors",
                    }));
}

TEST_F(MainWindowTest, NewDocumentsAreUntitledWithAMainNetwork) {
   window->newDocumentClicked();
   window->newDocumentClicked();
   const QList<QMdiSubWindow *> windows = window->workspace()->subWindowList();
   ASSERT_EQ(windows.size(), 2);
   for (QMdiSubWindow *sub : windows) {
      auto *document = qobject_cast<QtDocument *>(sub->widget());
      ASSERT_NE(document, nullptr);
      // "[*]" is Qt's placeholder for the modified mark; windowTitle() returns it as it stands,
      // whether or not the mark is shown.
      EXPECT_EQ(document->windowTitle(), "[*]Untitled");
      EXPECT_EQ(tabTexts(document), QStringList{"MAIN"});
      EXPECT_EQ(document->getDocument()->getNetworkNamed("MAIN")->getType(), UINetwork::Type(0));
   }
   // The workspace keeps the current window maximised.
   EXPECT_EQ(current(), windows.last()->widget());
   EXPECT_TRUE(windows.last()->isMaximized());
}

TEST_F(MainWindowTest, OpeningAndSavingUnchangedKeepsTheBytes) {
   const QString original = fixture();
   const QByteArray bytes = readFile(original);
   // A cancelled open dialog opens nothing.
   QStringList filters;
   onNext<QFileDialog>([&](QFileDialog *dialog) {
      filters = dialog->nameFilters();
      EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
      dialog->reject();
   });
   window->openDocumentClicked();
   EXPECT_EQ(filters, (QStringList{"Norvane Document (*.n)", "Any files (*)"}));
   EXPECT_TRUE(window->workspace()->subWindowList().isEmpty());

   answerFile(original);
   window->openDocumentClicked();
   QtDocument *document = current();
   ASSERT_NE(document, nullptr);
   EXPECT_EQ(document->windowTitle(), "[*]" + original);
   EXPECT_FALSE(document->isWindowModified());
   EXPECT_EQ(tabTexts(document), (QStringList{"MAIN", "loop", "side"}));

   // Save writes back to the file it was opened from, without asking.
   QStringList offered;
   // Set as a trap: it should not run, and leaves a trace in offered if Save does open a dialog.
   onNext<QFileDialog>([&](QFileDialog *dialog) {
      offered << "asked";
      dialog->reject();
   }, 500);
   EXPECT_TRUE(window->saveDocumentClicked());
   // Waits longer than the 500 given to the trap, which must no longer be pending when the next
   // dialogs open, or it would reject them.
   QTest::qWait(600);
   EXPECT_TRUE(offered.isEmpty());
   EXPECT_EQ(readFile(original), bytes);

   // A null name cancels the dialog, and Save As then reports failure.
   answerFile(QString());
   EXPECT_FALSE(window->saveAsDocumentClicked());
   answerFile(path("again.n"), &offered);
   EXPECT_TRUE(window->saveAsDocumentClicked());
   EXPECT_NE(offered, QStringList{original});
   EXPECT_EQ(readFile(path("again.n")), readFile(original));
   EXPECT_EQ(document->windowTitle(), "[*]" + path("again.n"));
}

// After Save As, Save goes to the new file; the file it was opened from and
// a file named after the window's first name stay as they were.
TEST_F(MainWindowTest, SaveFollowsTheLastSaveAs) {
   const QString original = fixture();
   const QByteArray before = readFile(original);
   window->loadDocument(original.toStdString());
   QtDocument *document = current();
   answerFile(path("copy.n"));
   ASSERT_TRUE(window->saveAsDocumentClicked());
   // Changed only after Save As, so the new network can be in copy.n but must not reach the
   // original.
   document->getDocument()->addNetwork("more", UINetwork::Type(0));
   EXPECT_TRUE(window->saveDocumentClicked());
   EXPECT_FALSE(document->isWindowModified());
   EXPECT_EQ(readFile(original), before);
   // Reads the file into a fresh document, so the check depends on what is on disk and not on the
   // window's own copy.
   UIDocument reread(path("copy.n").toStdString());
   reread.load();
   EXPECT_NE(reread.getNetworkNamed("more"), nullptr);
   // The list is sorted by name, and comparing all of it also catches a file written under an
   // unexpected name.
   EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), (QStringList{"copy.n", "fixture.n"}));
}

// An untitled document asks for a name; one without a suffix gets ".n", and
// the next Save goes there without asking.
TEST_F(MainWindowTest, AnUntitledDocumentAsksForANameOnce) {
   window->newDocumentClicked();
   QtDocument *document = current();
   // Cancelling must leave the document untitled, so that the next Save asks again.
   answerFile(QString());
   EXPECT_FALSE(window->saveDocumentClicked());
   answerFile(path("fresh"));
   EXPECT_TRUE(window->saveDocumentClicked());
   EXPECT_EQ(document->getFullPath(), path("fresh.n"));
   EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"fresh.n"});

   document->getDocument()->addNetwork("more", UINetwork::Type(0));
   // No answer is queued for this call, as the document has had its file since the previous Save.
   EXPECT_TRUE(window->saveDocumentClicked());
   UIDocument reread(path("fresh.n").toStdString());
   reread.load();
   EXPECT_NE(reread.getNetworkNamed("more"), nullptr);
   // A relative path, so this looks in the working directory: the title must not have served as a
   // file name.
   EXPECT_FALSE(QFileInfo::exists("Untitled"));
}

TEST_F(MainWindowTest, EscapeLeavesADocumentWindowInPlace) {
   window->newDocumentClicked();
   QtDocument *document = current();
   QTest::keyClick(document, Qt::Key_Escape);
   EXPECT_TRUE(document->isVisible());
   EXPECT_EQ(current(), document);
}

TEST_F(MainWindowTest, SavingWithoutADocument) {
   // The message goes to stderr and not to a box, and it is expected once for the two calls
   // together.
   testing::internal::CaptureStderr();
   EXPECT_FALSE(window->saveDocumentClicked());
   EXPECT_FALSE(window->saveAsDocumentClicked());
   EXPECT_EQ(testing::internal::GetCapturedStderr(), "ACTIVE DOCUMENT NOT FOUND\n");
}

TEST_F(MainWindowTest, NewNetworksAskForANewName) {
   window->newDocumentClicked();
   QtDocument *document = current();
   // The cases share one document and build on each other, so their order matters: "subnet", added
   // by the fourth, is what makes the sixth a duplicate, although that one asks for an iterator. A
   // single blank counts as a name, an empty answer does not.
   struct Case {
      bool iterator;
      QString answer;  // null: cancelled
      QString error;   // the error box's text, empty when none
      QStringList tabs;
   } cases[] = {
       {false, QString(), "", {"MAIN"}},
       {false, "", "Name NULL", {"MAIN"}},
       {false, "MAIN", "This name is already used", {"MAIN"}},
       {false, "subnet", "", {"MAIN", "subnet"}},
       {false, " ", "", {"MAIN", "subnet", " "}},
       {true, "subnet", "This name is already used", {"MAIN", "subnet", " "}},
       {true, "loop", "", {"MAIN", "subnet", " ", "loop"}},
   };
   for (const Case &c : cases) {
      const bool iterator = c.iterator;
      QString title, label, proposed, boxTitle, boxText;
      // May capture by reference, because the dialog opens and closes within the slot called
      // below. The proposed name is read before the answer replaces it.
      onNext<QInputDialog>([&](QInputDialog *dialog) {
         title = dialog->windowTitle();
         label = dialog->labelText();
         proposed = dialog->textValue();
         if (c.answer.isNull()) {
            dialog->reject();
         } else {
            dialog->setTextValue(c.answer);
            dialog->accept();
         }
      });
      // Queued in each case, even where no error is due; boxText then stays empty, which is what
      // c.error says.
      answerBox(QMessageBox::Ok, &boxTitle, &boxText);
      if (iterator)
         window->newIteratorNetworkClicked();
      else
         window->newNetworkClicked();
      // Drops the box handler if it was not used, before the strings it writes to go out of scope.
      stopPendingAnswers();
      EXPECT_EQ(title, iterator ? "New iterator network" : "New network");
      EXPECT_EQ(label, iterator ? "Iterator name : " : "Network name : ");
      EXPECT_EQ(proposed, iterator ? "loop" : "subnet");
      EXPECT_EQ(boxText, c.error) << c.answer.toStdString();
      // Without an error no box was shown and boxTitle is empty, so there is no title to compare.
      if (!c.error.isEmpty()) {
         EXPECT_EQ(boxTitle, iterator ? "New Iterator ERROR" : "New Network ERROR");
      }
      EXPECT_EQ(tabTexts(document), c.tabs) << c.answer.toStdString();
   }
   EXPECT_EQ(document->getDocument()->getNetworkNamed("loop")->getType(), UINetwork::Type(1));
}

TEST_F(MainWindowTest, RenameAndRemoveWorkOnTheCurrentTab) {
   window->loadDocument(fixture().toStdString());
   QtDocument *document = current();
   // Index 1 is the tab of "loop", so the rename cannot succeed by always taking the first tab.
   document->tabs()->setCurrentIndex(1);
   answerPrompt("renamed");
   window->renameNetworkClicked();
   EXPECT_EQ(tabTexts(document), (QStringList{"MAIN", "renamed", "side"}));
   EXPECT_NE(document->getDocument()->getNetworkNamed("renamed"), nullptr);

   // Becomes null when the view is destroyed, which tells a deleted view from one that was merely
   // taken out of its tab.
   QPointer<QtNetwork> view = qobject_cast<QtNetwork *>(document->tabs()->currentWidget());
   window->removeNetworkClicked();
   EXPECT_TRUE(view.isNull());
   EXPECT_EQ(tabTexts(document), (QStringList{"MAIN", "side"}));
   // Any network may go, MAIN included.
   document->tabs()->setCurrentIndex(0);
   window->removeNetworkClicked();
   EXPECT_EQ(tabTexts(document), QStringList{"side"});
   EXPECT_EQ(document->getDocument()->getNetworkNamed("MAIN"), nullptr);
}

TEST_F(MainWindowTest, AddNoteGoesToTheCurrentNetworksCorner) {
   window->newDocumentClicked();
   QtDocument *document = current();
   auto *view = qobject_cast<QtNetwork *>(document->tabs()->currentWidget());
   ASSERT_NE(view, nullptr);
   // Taken before the note exists, since adding an item can change the fitted rectangle.
   const QPointF corner = view->fittedRect().topLeft();
   document->onAddNoteDocument();
   const std::vector<UINote *> notes = document->getDocument()->getNetworkNamed("MAIN")->getNotes();
   ASSERT_EQ(notes.size(), 1u);
   EXPECT_EQ(notes[0]->getLabel(), "New Note");
   EXPECT_EQ(notes[0]->getText(), "Type description here");
   double x = 0, y = 0;
   notes[0]->getPos(x, y);
   EXPECT_EQ(QPointF(x, y), corner);

   // Removes the only network, leaving the document without a tab or a current view.
   window->removeNetworkClicked();
   document->onAddNoteDocument();  // no tab: nothing
   EXPECT_EQ(document->tabs()->count(), 0);
}

TEST_F(MainWindowTest, TheTextViewShowsTheDocumentReadOnly) {
   const QString file = fixture();
   window->loadDocument(file.toStdString());
   QString name, text;
   bool readOnly = false;
   // The contents are read before the click that closes the dialog.
   onNext<QDialog>([&](QDialog *dialog) {
      name = dialog->findChild<QLineEdit *>()->text();
      text = dialog->findChild<QTextEdit *>()->toPlainText();
      readOnly = dialog->findChild<QLineEdit *>()->isReadOnly() && dialog->findChild<QTextEdit *>()->isReadOnly();
      dialog->findChild<QPushButton *>()->click();
   });
   current()->onViewSourceDocument();
   EXPECT_EQ(name, file);
   // The document is unchanged since loading, so its text must equal the file's.
   EXPECT_EQ(text, QString::fromUtf8(readFile(file)));
   EXPECT_TRUE(readOnly);
}

TEST_F(MainWindowTest, TheCloseQuestionHasThreeAnswers) {
   window->loadDocument(fixture().toStdString());
   // Closing may destroy both objects, so guarded pointers are used; they turn null instead of
   // dangling.
   QPointer<QtDocument> document = current();
   QPointer<QMdiSubWindow> sub = window->workspace()->currentSubWindow();
   document->getDocument()->addNetwork("more", UINetwork::Type(0));
   ASSERT_TRUE(document->isWindowModified());

   QString title, text;
   // Cancel must keep the window and also the modified mark, or the next close would not ask.
   answerBox(QMessageBox::Cancel, &title, &text);
   sub->close();
   EXPECT_EQ(title, "QtDocument");
   EXPECT_EQ(text, "The document : '" + path("fixture.n") + "' was modified.\nDo you want to save the changes?");
   ASSERT_FALSE(document.isNull());
   EXPECT_TRUE(document->isWindowModified());

   answerBox(QMessageBox::No);
   sub->close();
   // The document is not expected to be gone when close() returns, so this runs the event loop
   // until it is, or until the wait times out.
   ASSERT_TRUE(QTest::qWaitFor([&] { return document.isNull(); }));
   // Nothing was saved.
   UIDocument reread(path("fixture.n").toStdString());
   reread.load();
   EXPECT_EQ(reread.getNetworkNamed("more"), nullptr);

   // Yes on an untitled document, then a cancelled save dialog: the window stays.
   window->newDocumentClicked();
   QPointer<QtDocument> untitled = current();
   untitled->getDocument()->addNetwork("more", UINetwork::Type(0));
   QStringList offered;
   // Two dialogs follow each other here: the question, answered Yes, and then the file dialog,
   // which is cancelled.
   answerBox(QMessageBox::Yes);
   answerFile(QString(), &offered);
   window->workspace()->currentSubWindow()->close();
   // Filled by the file dialog's handler, so it proves that Yes led there and that the window did
   // not stay for another reason.
   EXPECT_FALSE(offered.isEmpty());
   ASSERT_FALSE(untitled.isNull());
   EXPECT_NE(untitled->getDocument(), nullptr);
}

TEST_F(MainWindowTest, YesSavesTheWindowBeingClosedNotTheActiveOne) {
   window->loadDocument(fixture().toStdString());
   QPointer<QtDocument> closing = current();
   QPointer<QMdiSubWindow> closingWindow = window->workspace()->currentSubWindow();
   closing->getDocument()->addNetwork("mine", UINetwork::Type(0));
   // Makes another document the active one, so that a save aimed at the active document would miss
   // the one being closed.
   window->newDocumentClicked();
   ASSERT_NE(current(), closing.data());

   answerBox(QMessageBox::Yes);
   closingWindow->close();
   ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }));
   UIDocument reread(path("fixture.n").toStdString());
   reread.load();
   // Only a save of the closing document can have put this network into its file.
   EXPECT_NE(reread.getNetworkNamed("mine"), nullptr);
}

TEST_F(MainWindowTest, AFailedSaveIsShownAndKeepsTheMark) {
   window->newDocumentClicked();
   QtDocument *document = current();
   document->getDocument()->addNetwork("more", UINetwork::Type(0));
   ASSERT_TRUE(document->isWindowModified());
   QString title;
   answerBox(QMessageBox::Ok, &title);
   // The folders do not exist, so the file cannot be created: save() shows the error box and
   // returns false.
   EXPECT_FALSE(document->save(path("no/such/folder/doc.n").toStdString()));
   EXPECT_EQ(title, "Error");
   EXPECT_TRUE(document->isWindowModified());

   // Closing then asks; Yes with a save that fails keeps the window.
   QPointer<QtDocument> kept = document;
   QString question, failure;
   // The two message box answers are used in the order they are queued: the first takes the close
   // question, the second the error box that follows the file dialog.
   answerBox(QMessageBox::Yes, nullptr, &question);
   answerFile(path("no/such/folder/doc.n"));
   answerBox(QMessageBox::Ok, nullptr, &failure);
   window->workspace()->currentSubWindow()->close();
   EXPECT_TRUE(question.startsWith("The document : "));
   EXPECT_FALSE(failure.isEmpty());
   ASSERT_FALSE(kept.isNull());
   EXPECT_NE(kept->getDocument(), nullptr);
}

// A document malformed from its first line gives a window without tabs that
// holds no file: Save would ask for a name.
TEST_F(MainWindowTest, ALoadFailureIsShownAndTheWindowStays) {
   QFile bad(path("bad.n"));
   ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
   bad.write("<Document><Network name=\"MAIN\"");
   bad.close();
   QString title;
   answerBox(QMessageBox::Ok, &title);
   testing::internal::CaptureStderr();
   QtDocument *document = window->loadDocument(path("bad.n").toStdString());
   const std::string err = testing::internal::GetCapturedStderr();
   EXPECT_EQ(title, "Error");
   EXPECT_NE(err.find("line 1: malformed XML"), std::string::npos) << err;
   EXPECT_EQ(err.find("loading document : "), std::string::npos);
   // The title keeps the path although the document is not tied to the file.
   EXPECT_EQ(document->windowTitle(), "[*]" + path("bad.n"));
   EXPECT_FALSE(document->isWindowModified());
   EXPECT_FALSE(document->hasFile());
   EXPECT_EQ(document->tabs()->count(), 0);
   EXPECT_EQ(window->workspace()->subWindowList().size(), 1);
}

TEST_F(MainWindowTest, ClosingTheMainWindowAsksEachModifiedDocument) {
   window->newDocumentClicked();
   // An unmodified document would close without a question, so it is changed first.
   current()->getDocument()->addNetwork("more", UINetwork::Type(0));
   answerBox(QMessageBox::Cancel);
   // Cancel in one document's question must stop the main window from closing, and close() then
   // returns false.
   EXPECT_FALSE(window->close());
   EXPECT_EQ(window->workspace()->subWindowList().size(), 1);

   answerBox(QMessageBox::No);
   // The window object must outlive this, as TearDown() still uses and deletes it.
   EXPECT_TRUE(window->close());
}

TEST_F(MainWindowTest, DroppingAPaletteTypeOnAViewCreatesTheNode) {
   window->newDocumentClicked();
   auto *view = qobject_cast<QtNetwork *>(current()->tabs()->currentWidget());
   QtNodeTreeView *palette = window->palette();
   // The search has to be recursive, because the types are not top-level entries but lie below
   // them.
   const QTreeWidgetItem *leaf = palette->findItems("Constant", Qt::MatchExactly | Qt::MatchRecursive).value(0);
   ASSERT_NE(leaf, nullptr);
   QMimeData *carried = nullptr;
   // Takes the place of the real drag, which would wait for the user to let go of the mouse. The
   // test receives the data instead and has to delete it.
   QtNodeTreeView::setDragStarter([&](QWidget *, QMimeData *data) { carried = data; });
   // An item inside a collapsed branch has no visible rectangle, so the tree is opened before the
   // position is taken.
   palette->expandAll();
   palette->setCurrentItem(const_cast<QTreeWidgetItem *>(leaf));
   const QPoint from = palette->visualItemRect(leaf).center();
   // Despite its name this is a move with the left button held, which alone is enough to start the
   // drag.
   QMouseEvent press(QEvent::MouseMove, from, palette->viewport()->mapToGlobal(from), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
   QCoreApplication::sendEvent(palette->viewport(), &press);
   // The starter is shared by all tree views and refers to the local above, so it is reset before
   // an ASSERT can leave the test.
   QtNodeTreeView::setDragStarter(nullptr);
   ASSERT_NE(carried, nullptr);

   const QPoint at(120, 80);
   QDragEnterEvent enter(at, Qt::CopyAction, carried, Qt::LeftButton, Qt::NoModifier);
   QCoreApplication::sendEvent(view->viewport(), &enter);
   QDropEvent drop(at, Qt::CopyAction, carried, Qt::LeftButton, Qt::NoModifier);
   QCoreApplication::sendEvent(view->viewport(), &drop);
   // Deleted only after the drop, since both events merely point to the data.
   delete carried;
   const std::vector<UINode *> nodes = current()->getDocument()->getNetworkNamed("MAIN")->getNodes();
   ASSERT_EQ(nodes.size(), 1u);
   EXPECT_EQ(nodes[0]->getType(), "Constant");
}

TEST_F(MainWindowTest, TheInformationBoxListsToolboxesNodesAndProbes) {
   QTemporaryDir toolboxes;
   QFile::copy(TEST_TOOLBOX_DIR "/libnvtest.tlb", toolboxes.filePath("libnvtest.tlb"));
   // Has a toolbox's file name but no library inside; it must be listed with its error rather than
   // left out.
   QFile broken(toolboxes.filePath("libbroken.tlb"));
   ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
   broken.write("not a library");
   broken.close();
   QtDLManager::instance()->scanDL(toolboxes.path().toStdString());

   const QStringList paragraphs = QtNorvane::infoParagraphs();
   ASSERT_FALSE(paragraphs.isEmpty());
   EXPECT_TRUE(paragraphs[0].startsWith("<b> Norvane "));
   EXPECT_TRUE(paragraphs[0].endsWith("<br>----<br>"));
   const int toolboxHeading = paragraphs.indexOf("<b>Loaded Toolboxes :</b>");
   // The index is asserted because the ones below build on it: 2 and 3 are the toolboxes, 4 the
   // separator, 5 the node count, and the probes follow from 6.
   ASSERT_EQ(toolboxHeading, 1);
   EXPECT_EQ(paragraphs[2], toolboxes.filePath("libnvtest.tlb") + " [OK]");
   // The text between the brackets varies with the loader's error, so only what surrounds it is
   // checked.
   EXPECT_TRUE(paragraphs[3].startsWith(toolboxes.filePath("libbroken.tlb") + " [")) << paragraphs[3].toStdString();
   EXPECT_TRUE(paragraphs[3].endsWith("]"));
   EXPECT_EQ(paragraphs[4], "<br>----<br>");
   EXPECT_EQ(paragraphs[5], QString::number(UINodeRepository::Available().size()) + " Nodes available.");
   EXPECT_EQ(paragraphs.mid(6), (QStringList{"<br><br><b>Registered Probes :</b>", "QtProbeConsole",
                                            "<br><br><b>Loaded Probe Toolboxes :</b>"}));
   // The box shows the same lists every time.
   for (int showing = 0; showing < 2; showing++) {
      QString shown;
      onNext<QDialog>([&](QDialog *dialog) {
         shown = dialog->findChild<QTextEdit *>()->toPlainText();
         dialog->findChild<QPushButton *>()->click();
      });
      window->onInfoNorvaneClicked();
      EXPECT_TRUE(shown.contains("libnvtest.tlb [OK]"));
      EXPECT_TRUE(shown.contains(" Nodes available.\n"));
   }
   // Ends the shared manager, so that the scan of this temporary folder does not carry over into
   // other tests.
   QtDLManager::destroy();
}

TEST_F(MainWindowTest, RedirectedOutputReachesTheWindowsViews) {
   QTextEdit out, err;
   window->newStdoutOutput("dropped", 7);  // no views yet: nothing happens
   window->setOutputViews(&out, &err);
   QtIORedirector redirector;
   // The slot takes a pointer and a length, so the lambda splits the byte array for it.
   QObject::connect(&redirector, &QtIORedirector::newOutput, window,
                    [this](const QByteArray &text) { window->newStdoutOutput(text.constData(), text.size()); });
   // The redirector is used as the stream's buffer, so what is written to the stream arrives as
   // its newOutput signal.
   std::ostream stream(&redirector);
   stream << "frame 1" << std::endl;
   window->newStderrOutput("oops", 4);
   // One newline comes from std::endl, the other is added on the way to the view. "dropped" must
   // not turn up later, so text sent before the views are set is not kept.
   EXPECT_EQ(out.toPlainText(), "frame 1\n\n");
   EXPECT_EQ(err.toPlainText(), "oops");
}
