#ifndef NV_QT_PROCESS_WINDOW_H
#define NV_QT_PROCESS_WINDOW_H

#include <QByteArray>
#include <QMainWindow>
#include <QProcess>
#include <QString>

#include "ProcessTools.h"
#include "UIDocument.h"

class QCloseEvent;
class QDockWidget;
class QTabWidget;
class QTcpSocket;
class QTextEdit;
class QTimer;

namespace NV {

class QtNetwork;
class QtNorvane;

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
   void start(char *data, int length);
   QtNetwork *addNetwork(UINetwork *network);

   QProcess *getProcess() const { return process; }
   QTextEdit *outputView() const { return output; }
   QTabWidget *networkTabs() const { return tabs; }
   UIDocument *getDocument() const { return document; }

   // How long a child gets to end after the terminate request when its
   // window goes, and how long remote attach waits at each step.
   static void setTerminateWait(int ms);
   static void setRemoteWait(int ms);
   // The runner to start instead of the one found beside this program or
   // on the PATH; empty: that one.
   static void setRunnerProgram(const QString &program);

   // The output view keeps this many lines of the child's output, below one
   // line that counts those dropped before them.
   static constexpr int outputLineLimit = 10000;

 public slots:
   void notifyNetworkAdded(const UIDocument *doc, const UINetwork *net) override;

 protected:
   void closeEvent(QCloseEvent *event) override;

 private slots:
   void probesButtonClicked();
   void stopButtonClicked();
   void error(QProcess::ProcessError error);
   void finished(int exitCode, QProcess::ExitStatus exitStatus);
   void readyReadStandardError();
   void readyReadStandardOutput();
   void started();
   void stateChanged(QProcess::ProcessState newState);
   void remoteDisconnected();
   void linkProbed(int linkId, const QString &probeType);

 private:
   void setupUi();
   void appendColoured(const QByteArray &bytes, const QColor &colour);
   // A new paragraph; the oldest lines go beyond outputLineLimit.
   void appendLine(const QString &text);
   void setProcessTitle();
   void remoteConnected();
   void remoteReadyRead();
   void remoteTimedOut();
   void remoteLoad();

   QtNorvane *mainWindow;
   QProcess *process = nullptr;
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
   bool stopAsked = false;
   qint64 droppedLines = 0;

   // The child's standard error up to its last line end, for its port line.
   QByteArray stderrLine;
   // Remote attach: the connection, the wait of the current step, and the
   // document as it arrives.
   QTcpSocket *remote = nullptr;
   QTimer *remoteTimer = nullptr;
   bool remoteUp = false;
   DocumentDownload download;
};

}  // namespace NV

#endif
