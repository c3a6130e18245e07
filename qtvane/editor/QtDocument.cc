/*
 * Hosts one UIDocument in a window with a row of buttons and one tab per network. Adding or
 * removing a network only asks the document, through tryEngine; the document then calls the notify
 * methods, and these create or delete the QtNetwork views and update the title. The views map ties
 * each network to its view and must stay in step with the tabs. Closing runs closeEvent, maybeSave
 * and deleteDocument in that order, after which document is null while the window still exists, so
 * methods test it before use.
 */
#include "QtDocument.h"

#include <QCloseEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cstdlib>
#include <iostream>

#include "BaseException.h"
#include "EditorMessages.h"
#include "QtDocumentParameters.h"
#include "QtNetwork.h"
#include "QtNorvane.h"

namespace NV {

QtDocument::QtDocument(QtNorvane *mainWindow, const std::string &name)
    : QDialog(mainWindow), mainWindow(mainWindow), document(nullptr), name(name) {
   // An accepted close deletes the window, so it must be created with new. By then maybeSave has
   // deleted the document and the destructor finds null; the destructor's own deletion serves a
   // window destroyed without a close, for example together with its parent.
   setAttribute(Qt::WA_DeleteOnClose);
   layout = new QVBoxLayout(this);
   layout->setObjectName("vboxLayout");
   layout->setSpacing(6);
   layout->setContentsMargins(0, 0, 0, 0);
   buttonRow = new QHBoxLayout;
   layout->addLayout(buttonRow);

   const struct {
      const char *text;
      void (QtDocument::*slot)();
   } buttons[] = {{"RUN", &QtDocument::onRunDocument},
                  {"XML-SOURCE", &QtDocument::onViewSourceDocument},
                  {"Add Note", &QtDocument::onAddNoteDocument},
                  {"Document Properties", &QtDocument::onDocumentProperties}};
   for (const auto &button : buttons) {
      QPushButton *push = new QPushButton(button.text, this);
      buttonRow->addWidget(push);
      connect(push, &QPushButton::clicked, this, button.slot);
   }

   tabWidget = new QTabWidget(this);
   tabWidget->setObjectName("tabWidget");
   connect(tabWidget, &QTabWidget::currentChanged, this, &QtDocument::tabWidgetChanged);
   layout->addWidget(tabWidget);
   resize(800, 600);

   // The window registers as observer last, because the notifications that add and remove networks
   // work on tabWidget, which must exist before the first of them arrives.
   document = new UIDocument(name);
   // Qt shows the modified mark where [*] stands, so each later change of the title has to keep it
   // for setWindowModified to work.
   setWindowTitle("[*]" + QString::fromStdString(document->getName()));
   document->registerEvents(this);
}

QtDocument::~QtDocument() {
   qDebug() << "QtDocument::~QtDocument()";
   if (document) {
      qDebug() << "QtDocument::~QtDocument() - Deleting document";
      deleteDocument();
   }
}

// Forgotten first: what the document says while it goes finds no document.
void QtDocument::deleteDocument() {
   UIDocument *doomed = document;
   document = nullptr;
   delete doomed;
}

// Escape would hide the window inside the workspace, out of reach.
void QtDocument::reject() {}

void QtDocument::open(const std::string &path) {
   if (!document) return;
   try {
      document->setPath(path);
      document->loadKeepingWhatWasRead();
      // Reached only when the load returned without throwing; after a failure hasFile keeps its
      // earlier value, which is false for a new window.
      fileBacked = true;
      std::cerr << "loading document : " << path << std::endl;
   } catch (BaseException *e) {
      e->print(std::cerr);
      std::cerr << std::endl;
      QMessageBox::warning(this, tr("Error"), takeExceptionText(e));
   } catch (...) {
      QMessageBox::warning(this, tr("Error"), tr("The document %1 could not be loaded.").arg(QString::fromStdString(path)));
   }
   // Done after a failure too: maybeSave asks only about a modified document, so a window holding
   // a partly read one closes without a question until it is edited.
   document->setModified(false);
}

bool QtDocument::save(const std::string &path) {
   if (!document) return false;
   bool saved = true;
   try {
      document->setPath(path);
      document->save();
      fileBacked = true;
   } catch (BaseException *e) {
      saved = false;
      QMessageBox::critical(this, tr("Error"), takeExceptionText(e));
   }
   // Read back from the document rather than assumed, so the mark stays after a failed save if
   // changes remain.
   setWindowModified(document->isModified());
   return saved;
}

// Makes no tab itself: the document reports the new network through notifyNetworkAdded, which
// calls the private overload to build the view.
void QtDocument::addNetwork(const QString &networkName, UINetwork::Type type) {
   if (!document) return;
   tryEngine([&] { document->addNetwork(networkName.toStdString(), type); });
}

bool QtDocument::isNetworkExist(const QString &networkName) const {
   return document && document->getNetworkNamed(networkName.toStdString());
}

QString QtDocument::getFullPath() const {
   return document ? QString::fromStdString(document->getPath()) : QString();
}

QString QtDocument::getDocName() const {
   return document ? QString::fromStdString(document->getName()) : QString();
}

QtNetwork *QtDocument::viewOf(const UINetwork *net) const {
   // The map's keys are non-const pointers, so the cast serves the lookup alone; the network is
   // not changed.
   auto found = views.find(const_cast<UINetwork *>(net));
   return found == views.end() ? nullptr : found->second;
}

// Null when there are no tabs, as qobject_cast passes a null widget through.
QtNetwork *QtDocument::currentView() const { return qobject_cast<QtNetwork *>(tabWidget->currentWidget()); }

void QtDocument::onNetworkNameChange() {
   if (QtNetwork *view = currentView()) view->networkRenameTriggered();
}

void QtDocument::onNetworkRemove() {
   QtNetwork *view = currentView();
   if (!view || !view->getUINetwork() || !document) return;
   // Fetched before the removal, which comes back through notifyNetworkRemoved and deletes this
   // view; view must not be used after the call.
   UINetwork *net = view->getUINetwork();
   tryEngine([&] { document->removeNetwork(net, true); });
}

void QtDocument::tabWidgetChanged(int) {}

void QtDocument::networkNameChanged(QtNetwork *view, const QString &networkName) {
   // indexOf gives -1 for a view that has no tab here, and the new name is then ignored. The tab
   // text is more than display: onAddNoteDocument finds the network by it.
   const int index = tabWidget->indexOf(view);
   if (index >= 0) tabWidget->setTabText(index, networkName);
}

void QtDocument::onRunDocument() {
   if (document && mainWindow) mainWindow->newProcess(document);
}

void QtDocument::onViewSourceDocument() {
   if (!document) return;
   int size = 0;
   // The buffer belongs to this method and is released with std::free at the end, not with delete.
   // fromLocal8Bit copies exactly size bytes, so the text needs no terminator.
   char *text = document->saveToMemory(size);
   QDialog *dialog = new QDialog;
   dialog->resize(640, 480);
   QVBoxLayout *dialogLayout = new QVBoxLayout(dialog);
   QLineEdit *nameField = new QLineEdit(QString::fromStdString(document->getName()), dialog);
   nameField->setReadOnly(true);
   dialogLayout->addWidget(nameField);
   QTextEdit *textView = new QTextEdit(dialog);
   textView->setPlainText(QString::fromLocal8Bit(text, size));
   textView->setReadOnly(true);
   dialogLayout->addWidget(textView);
   QPushButton *ok = new QPushButton("OK", dialog);
   connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
   dialogLayout->addWidget(ok);
   // Blocks until the dialog is closed. The dialog has no parent to delete it, hence the delete
   // that follows.
   dialog->exec();
   delete dialog;
   std::free(text);
}

void QtDocument::onAddNoteDocument() {
   if (!document || tabWidget->count() == 0) return;
   // The lookup goes by the current tab's text, so tab texts must equal the network names. When no
   // network or no view is found, no note is made.
   UINetwork *net = document->getNetworkNamed(tabWidget->tabText(tabWidget->currentIndex()).toStdString());
   QtNetwork *view = net ? viewOf(net) : nullptr;
   if (!view) return;
   const QPointF corner = view->fittedRect().topLeft();
   tryEngine([&] { net->createNote("New Note", "Type description here", corner.x(), corner.y(), true); });
}

void QtDocument::onDocumentProperties() {
   if (!document) return;
   QtDocumentParameters dialog(document);
   dialog.exec();
}

QtNetwork *QtDocument::addNetwork(UINetwork *net) {
   QtNetwork *view = new QtNetwork(this, net);
   view->centerOn(view->scene()->itemsBoundingRect().topLeft());
   views[net] = view;
   view->setObjectName(QString::fromStdString(net->getName()));
   connect(view, &QtNetwork::signalNetworkNameChanged, this, &QtDocument::networkNameChanged);
   tabWidget->addTab(view, QString::fromStdString(net->getName()));
   return view;
}

void QtDocument::removeNetwork(UINetwork *net) {
   auto found = views.find(net);
   if (found == views.end()) return;
   QtNetwork *view = found->second;
   // The entry goes first, so viewOf cannot return a view that is being deleted. removeTab only
   // takes the page out of the tab widget and leaves it alive, which is why it is deleted here.
   views.erase(found);
   tabWidget->removeTab(tabWidget->indexOf(view));
   delete view;
}

void QtDocument::notifyChanged(const UIDocument *) {
   qDebug() << "QtDocument::notifyChanged(const UIDocument *doc)";
   // Null while deleteDocument runs, when the state of the dying document must not be read.
   if (document) setWindowModified(document->isModified());
}

void QtDocument::notifyNetworkRemoved(const UIDocument *, const UINetwork *net) {
   qDebug() << "QtDocument::notifyNetworkRemoved(const UIDocument *doc, const UINetwork* net)";
   removeNetwork(const_cast<UINetwork *>(net));
}

void QtDocument::notifyNetworkAdded(const UIDocument *, const UINetwork *net) {
   qDebug() << "QtDocument::notifyNetworkAdded(const UIDocument *doc, const UINetwork* net)";
   addNetwork(const_cast<UINetwork *>(net));
}

void QtDocument::notifyParametersChanged(const UIDocument *, const ItemInfo *) {
   std::cerr << "QtDocument::notifyParametersChanged(const UIDocument *doc, const ItemInfo *param)" << std::endl;
}

void QtDocument::notifyNameChanged(const UIDocument *, const std::string &newName) {
   std::cerr << "QtDocument::notifyNameChanged(const UIDocument *doc, const std::string &name)" << std::endl;
   setWindowTitle("[*]" + QString::fromStdString(newName));
}

void QtDocument::notifyPathChanged(const UIDocument *, std::string path) {
   std::cerr << "QtDocument::notifyPathChanged(const UIDocument *doc, const std::string path)" << std::endl;
   setWindowTitle("[*]" + QString::fromStdString(path));
}

void QtDocument::notifyCategoryChanged(const UIDocument *, const std::string &) {
   std::cerr << "QtDocument::notifyCategoryChanged(const UIDocument *doc, const std::string &category)" << std::endl;
}

void QtDocument::notifyCommentsChanged(const UIDocument *, const std::string &) {
   std::cerr << "QtDocument::notifyCommentsChanged(const UIDocument *doc, const std::string &comments)" << std::endl;
}

void QtDocument::notifyDestroyed(const UIDocument *) {
   std::cerr << "QtDocument::notifyDestroyed(const UIDocument *doc)" << std::endl;
}

bool QtDocument::maybeSave() {
   bool answer = true;
   if (document && document->isModified()) {
      // Cancel is the default and keeps the window open, as does dismissing the box. Yes closes
      // only if the save succeeds and leaves the document unmodified; No closes and drops the
      // changes.
      const QMessageBox::StandardButton choice = QMessageBox::warning(
          this, tr("QtDocument"),
          tr("The document : '%1' was modified.\nDo you want to save the changes?").arg(QString::fromStdString(name)),
          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
      if (choice == QMessageBox::Yes)
         // This window is saved, whichever is active; a failed save keeps it open.
         answer = !mainWindow || (mainWindow->saveDocument(this) && !document->isModified());
      else
         answer = choice == QMessageBox::No;
   }
   // The document goes as soon as the close is agreed, ahead of the window. A second call then
   // finds null, asks nothing and returns true.
   if (answer && document) {
      qDebug() << "QtDocument::maybeSave() - Deleting document";
      deleteDocument();
   }
   return answer;
}

void QtDocument::closeEvent(QCloseEvent *event) {
   if (maybeSave())
      event->accept();
   else
      event->ignore();
}

}  // namespace NV
