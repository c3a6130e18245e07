#ifndef NV_QT_PROCESS_WINDOW_H
#define NV_QT_PROCESS_WINDOW_H

#include <QByteArray>
#include <QMainWindow>
#include <QProcess>
#include <QString>
#include <memory>

#include "BoundedTextLog.h"
#include "UIDocument.h"

class QCloseEvent;
class QDockWidget;
class QTabWidget;
class QTextEdit;

namespace NV {

class QtChildRunner;
class QtNetwork;
class QtNorvane;
class QtRemoteAttach;

// Shows a document while it runs: either in a child runner started here, or
// attached to a runner elsewhere. Its networks are a read-only copy whose
// links open probe windows on the running document.
class QtProcessWindow : public QMainWindow, public UIDocument::UIDocumentObserverIF {
   Q_OBJECT

 public:
   // Runs a copy of document in a child runner; none: an empty window.
   QtProcessWindow(QtNorvane *mainWindow, UIDocument *document);
   // Attaches to the document served at host and port; name is the one it
   // was announced under, if known.
   QtProcessWindow(QtNorvane *mainWindow, QString host, int port, QString name = {});
   ~QtProcessWindow() override;

   QString getProcessHost() const { return host; }
   int getProcessPort() const { return port; }
   QtNetwork *addNetwork(UINetwork *network);

   // The child runner's process; none when attached elsewhere.
   QProcess *getProcess() const;
   QTextEdit *outputView() const { return output; }
   QTabWidget *networkTabs() const { return tabs; }
   UIDocument *getDocument() const { return document; }

   // The output view keeps this many lines of the child's output, below one
   // line that counts those dropped before them; each line is cut to
   // outputLineLength characters.
   static constexpr int outputLineLimit = BoundedTextLog::defaultLineLimit;
   static constexpr int outputLineLength = 1024;

 public slots:
   void notifyNetworkAdded(const UIDocument *doc, const UINetwork *net) override;

 protected:
   void closeEvent(QCloseEvent *event) override;

 private slots:
   void probesButtonClicked();
   void stopButtonClicked();
   void linkProbed(int linkId, const QString &probeType);

 private:
   void setupUi();
   void appendColoured(const QByteArray &bytes, const QColor &colour);
   // A new paragraph; the oldest lines go beyond outputLineLimit, and each
   // line beyond outputLineLength characters is cut.
   void appendLine(const QString &text);
   void setProcessTitle();
   void loadRemoteDocument(const QByteArray &text);

   QtNorvane *mainWindow;
   // What the window shows: a child runner, or the attach to a runner
   // elsewhere.
   QtChildRunner *runner = nullptr;
   QtRemoteAttach *attach = nullptr;
   QTextEdit *output = nullptr;
   QTabWidget *tabs = nullptr;
   QDockWidget *outputDock = nullptr;
   UIDocument *document = nullptr;
   QString host;
   int port;
   // The document's file name for the title, and the folder the child runs in
   // (empty for a document never saved: the editor's own).
   QString documentName;
   QString documentFolder;
   std::unique_ptr<BoundedTextLog> log;
};

}  // namespace NV

#endif
