#ifndef NV_QT_NORVANE_H
#define NV_QT_NORVANE_H

#include <QMainWindow>
#include <QStringList>
#include <ios>
#include <string>

class QAction;
class QCloseEvent;
class QMdiArea;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTextEdit;

namespace NV {

class QtConnectDialog;
class QtDocument;
class QtNodeTreeView;
class UIDocument;

// The editor's main window: the document windows in one workspace, the
// node-type palette in a dock, and the menus that make, open, save and edit
// documents.
class QtNorvane : public QMainWindow {
   Q_OBJECT

 public:
   explicit QtNorvane(QWidget *parent = nullptr);

   void setupUi();
   void retranslateUi();
   QtDocument *activeDocument() const;
   // Opens the file in a new document window, which a failed load leaves
   // with what could be read (QtDocument::open).
   QtDocument *loadDocument(const std::string &path);
   void newProcess(UIDocument *document);
   // Saves the document window to the file it was read from or last saved
   // to; one without such a file asks for a path, as saveDocumentAs.
   bool saveDocument(QtDocument *document);
   // Asks for a path ("n" added to a name without suffix) and saves the
   // document window there; false when the dialog was cancelled.
   bool saveDocumentAs(QtDocument *document);

   // Where newStdoutOutput and newStderrOutput write; none by default.
   void setOutputViews(QTextEdit *standardOutput, QTextEdit *standardError) {
      stdoutView = standardOutput;
      stderrView = standardError;
   }

   QMdiArea *workspace() const { return mdiArea; }
   QtNodeTreeView *palette() const { return treeView; }
   QtConnectDialog *getConnectDialog() const { return connectDialog; }

   // The texts of the information and authors boxes, one paragraph each.
   static QStringList infoParagraphs();
   static QStringList authorsParagraphs();

 public slots:
   void newNetworkClicked();
   void renameNetworkClicked();
   void removeNetworkClicked();
   void newIteratorNetworkClicked();
   void newStderrOutput(const char *s, std::streamsize n);
   void newStdoutOutput(const char *s, std::streamsize n);
   void newDocumentClicked();
   void openDocumentClicked();
   bool saveDocumentClicked();
   bool saveAsDocumentClicked();
   void onInfoNorvaneClicked();
   void onAuthorsNorvaneClicked();
   void connectDocumentClicked();

 protected:
   void closeEvent(QCloseEvent *event) override;

 private:
   void addNetworkTo(int type);
   void showTextBox(const QStringList &paragraphs, const QString &button);
   void appendOutput(QTextEdit *view, const char *s, std::streamsize n);

   QAction *actionNew_Document;
   QAction *actionLoad_Document;
   QAction *actionSave_Document;
   QAction *actionSaveAs_Document;
   QAction *actionConnect_Document;
   QAction *actionNewNetwork;
   QAction *actionNewIteratorNetwork;
   QAction *actionRenameNetwork;
   QAction *actionRemoveNetwork;
   QAction *actionNorvane_Info;
   QAction *actionNorvane_Authors;
   QMdiArea *mdiArea;
   QtNodeTreeView *treeView;
   QMenuBar *menubar;
   QMenu *menuFile;
   QMenu *menuNetwork;
   QMenu *menuPreferences;
   QMenu *menuAbout;
   QStatusBar *statusbar;
   QTextEdit *stdoutView = nullptr;
   QTextEdit *stderrView = nullptr;
   QtConnectDialog *connectDialog = nullptr;
};

}  // namespace NV

#endif
