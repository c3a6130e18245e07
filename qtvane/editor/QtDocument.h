#ifndef NV_QT_DOCUMENT_H
#define NV_QT_DOCUMENT_H

#include <QDialog>
#include <QString>
#include <map>
#include <string>

#include "UIDocument.h"

class QCloseEvent;
class QHBoxLayout;
class QTabWidget;
class QVBoxLayout;

namespace NV {

class QtNetwork;
class QtNorvane;

// The editor's window for one document: it owns the document and shows one
// tab per network. Tabs, title and modified mark follow the document's
// notifications only.
class QtDocument : public QDialog, public UIDocument::UIDocumentObserverIF {
   Q_OBJECT

 public:
   // name: "Untitled" for a new document, else the path to open.
   QtDocument(QtNorvane *mainWindow, const std::string &name);
   ~QtDocument() override;

   // Loads the file. A failure is shown and the window keeps the networks
   // read before it, without the file behind it: Save then asks for a name
   // rather than write part of a document over the whole.
   void open(const std::string &path);
   // Saves under path; false, with the failure shown, when it fails.
   bool save(const std::string &path);
   // True once the document was read from its path or written to it: Save
   // may then write there without asking.
   bool hasFile() const { return fileBacked; }
   void addNetwork(const QString &name, UINetwork::Type type);
   bool isNetworkExist(const QString &name) const;
   QString getFullPath() const;
   QString getDocName() const;
   UIDocument *getDocument() const { return document; }
   QTabWidget *tabs() const { return tabWidget; }
   // The view of a network, none when it has no tab.
   QtNetwork *viewOf(const UINetwork *net) const;

   void notifyChanged(const UIDocument *doc) override;
   void notifyNetworkRemoved(const UIDocument *doc, const UINetwork *net) override;
   void notifyNetworkAdded(const UIDocument *doc, const UINetwork *net) override;
   void notifyParametersChanged(const UIDocument *doc, const ItemInfo *param) override;
   void notifyNameChanged(const UIDocument *doc, const std::string &name) override;
   void notifyPathChanged(const UIDocument *doc, std::string path) override;
   void notifyCategoryChanged(const UIDocument *doc, const std::string &category) override;
   void notifyCommentsChanged(const UIDocument *doc, const std::string &comments) override;
   void notifyDestroyed(const UIDocument *doc) override;

 public slots:
   void onRunDocument();
   void onViewSourceDocument();
   void onAddNoteDocument();
   void onDocumentProperties();
   void onNetworkNameChange();
   void onNetworkRemove();
   void tabWidgetChanged(int index);
   void networkNameChanged(NV::QtNetwork *view, const QString &name);
   void reject() override;

 protected:
   void closeEvent(QCloseEvent *event) override;

 private:
   QtNetwork *addNetwork(UINetwork *net);
   void removeNetwork(UINetwork *net);
   QtNetwork *currentView() const;
   // The close question; true when the window may close.
   bool maybeSave();
   void deleteDocument();

   QtNorvane *mainWindow;
   UIDocument *document;
   std::map<UINetwork *, QtNetwork *> views;
   std::string name;
   bool fileBacked = false;
   QVBoxLayout *layout;
   QHBoxLayout *buttonRow;
   QTabWidget *tabWidget;
};

}  // namespace NV

#endif
