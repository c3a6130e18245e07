/*
 * Runs the main window: menus and a toolbox dock around an area of document subwindows, with
 * process windows opened beside them. setupUi makes the actions and widgets first, and the
 * constructor then connects the actions to their slots. The save and network commands find their
 * target through activeDocument and do nothing to a document when there is none. Closing the
 * window asks the process windows first and the documents second, and one refusal keeps the main
 * window open.
 */
#include "QtNorvane.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QFileDialog>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <iostream>

#include "QtConnectDialog.h"
#include "QtDLManager.h"
#include "QtDocument.h"
#include "QtNodeTreeView.h"
#include "QtProcessWindow.h"
#include "QtProbeRegistry.h"
#include "UINodeRepository.h"

namespace NV {

namespace {

const QStringList documentFilters = {"Norvane Document (*.n)", "Any files (*)"};

// Looks the text up under the fixed context "QtNorvane"; a text without a translation comes back
// unchanged.
QString translated(const char *text) { return QCoreApplication::translate("QtNorvane", text); }

}  // namespace

QtNorvane::QtNorvane(QWidget *parent) : QMainWindow(parent) {
   // Must come before the connections, which read the action pointers it sets.
   setupUi();
   const struct {
      QAction *action;
      void (QtNorvane::*slot)();
   } commands[] = {{actionNew_Document, &QtNorvane::newDocumentClicked},
                {actionLoad_Document, &QtNorvane::openDocumentClicked},
                {actionConnect_Document, &QtNorvane::connectDocumentClicked},
                {actionNewNetwork, &QtNorvane::newNetworkClicked},
                {actionNewIteratorNetwork, &QtNorvane::newIteratorNetworkClicked},
                {actionRenameNetwork, &QtNorvane::renameNetworkClicked},
                {actionRemoveNetwork, &QtNorvane::removeNetworkClicked},
                {actionNorvane_Info, &QtNorvane::onInfoNorvaneClicked},
                {actionNorvane_Authors, &QtNorvane::onAuthorsNorvaneClicked}};
   for (const auto &entry : commands) connect(entry.action, &QAction::triggered, this, entry.slot);
   // The two save slots return bool, so they don't fit the table's void member pointers and are
   // connected on their own.
   connect(actionSave_Document, &QAction::triggered, this, &QtNorvane::saveDocumentClicked);
   connect(actionSaveAs_Document, &QAction::triggered, this, &QtNorvane::saveAsDocumentClicked);
}

// The order counts: actions exist before the menus that list them, and both exist before
// retranslateUi gives them their texts.
void QtNorvane::setupUi() {
   setObjectName("QtNorvane");
   auto action = [this](const char *name) {
      QAction *made = new QAction(this);
      made->setObjectName(name);
      return made;
   };
   actionNew_Document = action("actionNew_Document");
   actionLoad_Document = action("actionLoad_Document");
   actionSave_Document = action("actionSave_Document");
   actionSaveAs_Document = action("actionSaveAs_Document");
   actionConnect_Document = action("actionConnect_Document");
   actionNewNetwork = action("actionNewNetwork");
   actionNewIteratorNetwork = action("actionNewIteratorNetwork");
   actionRenameNetwork = action("actionRenameNetwork");
   actionRemoveNetwork = action("actionRemoveNetwork");
   actionNorvane_Info = action("actionNorvane_Info");
   actionNorvane_Authors = action("actionNorvane_Authors");

   mdiArea = new QMdiArea(this);
   mdiArea->setObjectName("workspace");

   QDockWidget *dock = new QDockWidget(tr("Toolbox"), this);
   dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
   // The closable feature is left out, so the toolbox can be moved and floated but has no close
   // button to lose it by.
   dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
   // The tree scans the repository while it is constructed and leaves out types without a factory,
   // so toolboxes have to be loaded before this window is made to appear in it.
   treeView = new QtNodeTreeView(this);
   treeView->setObjectName("treeView");
   dock->setWidget(treeView);
   addDockWidget(Qt::LeftDockWidgetArea, dock);

   setCentralWidget(mdiArea);

   menubar = new QMenuBar(this);
   menubar->setObjectName("menubar");
   menubar->setGeometry(0, 0, 800, 26);
   menuAbout = new QMenu(menubar);
   menuAbout->setObjectName("menuAbout");
   menuFile = new QMenu(menubar);
   menuFile->setObjectName("menuFile");
   menuPreferences = new QMenu(menubar);
   menuPreferences->setObjectName("menuPreferences");
   menuNetwork = new QMenu(menubar);
   menuNetwork->setObjectName("menuNetwork");
   setMenuBar(menubar);
   statusbar = new QStatusBar(this);
   statusbar->setObjectName("statusbar");
   setStatusBar(statusbar);

   // This order is the order in the menu bar. The menus have no titles until retranslateUi runs.
   for (QMenu *menu : {menuFile, menuNetwork, menuPreferences, menuAbout}) menubar->addAction(menu->menuAction());
   menuFile->addActions({actionNew_Document, actionLoad_Document, actionSave_Document, actionSaveAs_Document});
   menuFile->addSeparator();
   menuFile->addAction(actionConnect_Document);
   menuNetwork->addActions({actionNewNetwork, actionNewIteratorNetwork});
   menuNetwork->addSeparator();
   menuNetwork->addActions({actionRenameNetwork, actionRemoveNetwork});
   menuAbout->addActions({actionNorvane_Info, actionNorvane_Authors});

   retranslateUi();
   // Takes the larger value in each direction: a minimum hint of 1100 by 600 gives 1100 by 768. It
   // follows retranslateUi because the hint can depend on the texts.
   resize(QSize(1024, 768).expandedTo(minimumSizeHint()));
   // Made once and run again for each connection.
   connectDialog = new QtConnectDialog(this);
}

// Sets texts only and creates nothing, so it can be run again after a change of language. The
// actions and menus must exist by then.
void QtNorvane::retranslateUi() {
   setWindowTitle(translated("Norvane"));
   const struct {
      QAction *action;
      const char *text;
   } texts[] = {{actionNew_Document, "New Document"},
                {actionLoad_Document, "Load Document"},
                {actionSave_Document, "Save Document"},
                {actionSaveAs_Document, "Save Document As"},
                {actionConnect_Document, "Connect to a remote process"},
                {actionNewNetwork, "newNetwork"},
                {actionNewIteratorNetwork, "newIteratorNetwork"},
                {actionRenameNetwork, "renameNetwork"},
                {actionRemoveNetwork, "removeNetwork"},
                {actionNorvane_Info, "Norvane Info"},
                {actionNorvane_Authors, "Norvane Authors"}};
   for (const auto &entry : texts) entry.action->setText(translated(entry.text));
   menuFile->setTitle(translated("&File"));
   menuNetwork->setTitle(translated("Network"));
   menuPreferences->setTitle(translated("&Preferences"));
   menuAbout->setTitle(translated("&About"));
}

QtDocument *QtNorvane::activeDocument() const {
   // The current window stays current while a dialog has the focus.
   QMdiSubWindow *window = mdiArea->currentSubWindow();
   // Null stands both for no current window and for one that holds another kind of widget, so
   // callers need a single test.
   return window ? qobject_cast<QtDocument *>(window->widget()) : nullptr;
}

void QtNorvane::newDocumentClicked() {
   QtDocument *document = new QtDocument(this, "Untitled");
   // The network is added before the window is shown, so a new document never appears empty. Type
   // 0 is the plain network, as in newNetworkClicked.
   document->addNetwork("MAIN", UINetwork::Type(0));
   // The area wraps the document in a subwindow that becomes its parent and so governs its
   // lifetime.
   QMdiSubWindow *window = mdiArea->addSubWindow(document);
   mdiArea->setActiveSubWindow(window);
   window->showMaximized();
}

QtDocument *QtNorvane::loadDocument(const std::string &path) {
   QtDocument *document = new QtDocument(this, path);
   document->open(path);
   QMdiSubWindow *window = mdiArea->addSubWindow(document);
   mdiArea->setActiveSubWindow(window);
   window->show();
   return document;
}

void QtNorvane::openDocumentClicked() {
   QFileDialog dialog(this);
   // Several files may be chosen at once, and each gets its own window.
   dialog.setFileMode(QFileDialog::ExistingFiles);
   dialog.setNameFilters(documentFilters);
   if (dialog.exec() != QDialog::Accepted) return;
   for (const QString &path : dialog.selectedFiles()) loadDocument(path.toStdString());
   // Tiles all subwindows, those open before as well; a cancelled dialog returns earlier and
   // leaves the arrangement as it was.
   mdiArea->tileSubWindows();
}

// A document that has a file is saved there without a question; one without goes through the file
// dialog, where cancelling gives false.
bool QtNorvane::saveDocument(QtDocument *document) {
   if (!document) return false;
   if (document->hasFile()) return document->save(document->getFullPath().toStdString());
   return saveDocumentAs(document);
}

bool QtNorvane::saveDocumentAs(QtDocument *document) {
   if (!document) return false;
   QFileDialog dialog(this);
   // Allows the name of a file that doesn't exist yet, and only one name, so the loop below runs
   // over a single path.
   dialog.setFileMode(QFileDialog::AnyFile);
   dialog.setAcceptMode(QFileDialog::AcceptSave);
   dialog.setNameFilters(documentFilters);
   // Added when the typed name has no suffix: "demo" becomes "demo.n".
   dialog.setDefaultSuffix("n");
   if (dialog.exec() != QDialog::Accepted) return false;
   for (const QString &path : dialog.selectedFiles()) document->save(path.toStdString());
   return true;
}

bool QtNorvane::saveDocumentClicked() {
   QtDocument *document = activeDocument();
   if (!document) {
      std::cerr << "ACTIVE DOCUMENT NOT FOUND" << std::endl;
      return false;
   }
   std::cerr << "ACTIVE DOCUMENT FOUND" << std::endl;
   return saveDocument(document);
}

// Without an active document the null pointer goes through, and saveDocumentAs answers it with
// false.
bool QtNorvane::saveAsDocumentClicked() { return saveDocumentAs(activeDocument()); }

void QtNorvane::connectDocumentClicked() {
   // The process window is given this window as its first argument; closeEvent later looks for
   // process windows among the children, so one made without that parent would not be asked before
   // closing.
   if (!connectDialog || connectDialog->exec() != QDialog::Accepted) return;
   (new QtProcessWindow(this, connectDialog->getHost(), connectDialog->getPort(), connectDialog->getName()))->show();
}

// The counterpart of connectDocumentClicked for a document already at hand, with no dialog.
void QtNorvane::newProcess(UIDocument *document) { (new QtProcessWindow(this, document))->show(); }

// Serves both kinds of network: type 1 selects the iterator texts and any other value the plain
// ones, and the same number becomes the UINetwork type. A bad name is reported and ends the
// command; the user isn't asked again.
void QtNorvane::addNetworkTo(int type) {
   QtDocument *document = activeDocument();
   if (!document) return;
   const bool iterator = type == 1;
   const QString errorTitle = iterator ? tr("New Iterator ERROR") : tr("New Network ERROR");
   bool ok = false;
   const QString name = QInputDialog::getText(nullptr, iterator ? "New iterator network" : "New network",
                                              iterator ? "Iterator name : " : "Network name : ", QLineEdit::Normal,
                                              iterator ? "loop" : "subnet", &ok);
   // A cancelled dialog and an empty entry both give an empty string; only ok tells them apart, so
   // cancelling stays silent while an empty name is reported.
   if (!ok) return;
   if (name.isEmpty()) {
      QMessageBox::critical(this, errorTitle, tr("Name NULL"), QMessageBox::Ok);
      return;
   }
   // Checked before adding, so a name already in the document never reaches addNetwork.
   if (document->isNetworkExist(name)) {
      QMessageBox::critical(this, errorTitle, tr("This name is already used"), QMessageBox::Ok);
      return;
   }
   document->addNetwork(name, UINetwork::Type(type));
}

void QtNorvane::newNetworkClicked() { addNetworkTo(0); }

void QtNorvane::newIteratorNetworkClicked() { addNetworkTo(1); }

void QtNorvane::renameNetworkClicked() {
   if (QtDocument *document = activeDocument()) document->onNetworkNameChange();
}

void QtNorvane::removeNetworkClicked() {
   if (QtDocument *document = activeDocument()) document->onNetworkRemove();
}

// Reads the library lists, the repository and the probe factories on each call, so a toolbox
// loaded since the last call shows up in the next one.
QStringList QtNorvane::infoParagraphs() {
   QStringList paragraphs;
   // Both values go in with one arg call, which replaces the markers in a single pass: %2 is
   // filled at both places, and a percent sign inside a value isn't taken for a marker.
   paragraphs << QString("<b> Norvane %1</b><br>"
                         "A visual data-flow environment for signal processing and pattern recognition.<br>"
                         "Made by the Norvane contributors.<br>"
                         "<a href=\"%2\">%2</a><br>----<br>")
                     .arg(NORVANE_VERSION, NORVANE_WEB_PAGE);
   paragraphs << "<b>Loaded Toolboxes :</b>";
   for (QLibrary *library : QtDLManager::getLoadedLibraries()) paragraphs << library->fileName() + " [OK]";
   // Failed libraries are listed as well, with the loader's error in the brackets where loaded
   // ones show OK, so a missing node type can be traced from this box.
   for (QLibrary *library : QtDLManager::getFailedLibraries())
      paragraphs << library->fileName() + " [" + library->errorString() + "]";
   paragraphs << "<br>----<br>";
   paragraphs << QString::number(UINodeRepository::Available().size()) + " Nodes available.";
   paragraphs << "<br><br><b>Registered Probes :</b>";
   for (const auto &entry : QtProbeRegistry::getFactoryMap()) paragraphs << entry.first;
   paragraphs << "<br><br><b>Loaded Probe Toolboxes :</b>";
   for (QLibrary *library : QtProbeRegistry::getLoadedLibraries()) paragraphs << library->fileName() + " [OK]";
   for (QLibrary *library : QtProbeRegistry::getFailedLibraries())
      paragraphs << library->fileName() + " [" + library->errorString() + "]";
   return paragraphs;
}

QStringList QtNorvane::authorsParagraphs() {
   return {"<b>Lead Developpers :</b> ", "The Norvane maintainers", "<br><b>Contributors :</b> ",
           "Everyone who has sent a change, a test or a toolbox to Norvane"};
}

// Blocks until the box is closed. The button closes it through accept, and the result of exec
// isn't used.
void QtNorvane::showTextBox(const QStringList &paragraphs, const QString &button) {
   QDialog *dialog = new QDialog(this);
   dialog->resize(640, 480);
   QVBoxLayout *layout = new QVBoxLayout(dialog);
   QTextEdit *text = new QTextEdit(dialog);
   text->setReadOnly(true);
   // append starts a new paragraph for each string and recognizes rich text, which is why the
   // callers can pass tags such as <b>.
   for (const QString &paragraph : paragraphs) text->append(paragraph);
   layout->addWidget(text);
   QPushButton *ok = new QPushButton(button, dialog);
   connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
   layout->addWidget(ok);
   dialog->exec();
   // The dialog is a child of the main window and would otherwise stay in memory until that goes;
   // its layout, text and button are deleted with it.
   delete dialog;
}

void QtNorvane::onInfoNorvaneClicked() { showTextBox(infoParagraphs(), "OK"); }

void QtNorvane::onAuthorsNorvaneClicked() { showTextBox(authorsParagraphs(), "Thank you!"); }

// The length is passed on, so s needs no terminating zero. Output that arrives while there is no
// view is dropped. Each call starts a new paragraph: "ab" and then "cd" show as two lines.
void QtNorvane::appendOutput(QTextEdit *view, const char *s, std::streamsize n) {
   if (view) view->append(QString::fromLocal8Bit(s, static_cast<qsizetype>(n)));
}

void QtNorvane::newStdoutOutput(const char *s, std::streamsize n) { appendOutput(stdoutView, s, n); }

void QtNorvane::newStderrOutput(const char *s, std::streamsize n) { appendOutput(stderrView, s, n); }

// Process windows come first, so if one refuses, the documents haven't been touched yet. Process
// windows closed before the refusal stay closed.
void QtNorvane::closeEvent(QCloseEvent *event) {
   for (QtProcessWindow *process : findChildren<QtProcessWindow *>()) {
      if (!process->close()) {
         event->ignore();
         return;
      }
   }
   // Returns no result, so refusals have to be found by looking through the subwindows afterwards.
   mdiArea->closeAllSubWindows();
   // A document window that refused keeps its document.
   for (QMdiSubWindow *window : mdiArea->subWindowList()) {
      QtDocument *document = qobject_cast<QtDocument *>(window->widget());
      // Being in the list doesn't count as a refusal; the test is whether the widget still has its
      // document. Subwindows with other widgets don't hold up closing.
      if (document && document->getDocument()) {
         event->ignore();
         return;
      }
   }
   // Reached only when each process window has closed and no listed document window still has its
   // document.
   event->accept();
}

}  // namespace NV
