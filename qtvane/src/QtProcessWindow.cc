/*
 * Shows one running document: either a child runner started here and fed the document on its
 * standard input, or a runner reached over TCP whose document is downloaded. Both constructors
 * build the same widgets, then load a read-only copy, whose networks arrive through
 * notifyNetworkAdded and become tabs. A link probed in a tab gets a probe made with the current
 * host and port, so port must follow what the runner serves on. Messages and child output share
 * one bounded log, written by appendLine. After construction, Qt signals drive the work; process
 * stays null for an attached window, and remote for a started one.
 */
#include "QtProcessWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDockWidget>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <sys/prctl.h>
#include <unistd.h>

#include "BaseException.h"
#include "EditorMessages.h"
#include "NorvaneWire.h"
#include "QtNetwork.h"
#include "QtNorvane.h"
#include "QtProbe.h"
#include "QtProbeRegistry.h"
#include "QtProbesDialog.h"
#include "UINetwork.h"

namespace NV {

namespace {
// Shared by all windows and read when needed: the first when a window is destroyed, the second at
// each start of the remote timer, the last when a child is started.
int terminateWaitMs = 30000;
int remoteWaitMs = 3000;
QString runnerOverride;

// The port the child should serve on: the document's own when it is free,
// else one the system chooses (then also returned in chosen).
int choosePort(int wanted, bool &chosen) {
   // Listening is only a trial: the socket closes on return, which leaves the port for the child
   // to bind.
   QTcpServer server;
   chosen = false;
   if (wanted != 0 && server.listen(QHostAddress::AnyIPv4, wanted)) return wanted;
   // A wanted port of 0 comes straight here. If even this fails, chosen stays false and the wanted
   // port is returned unchanged.
   chosen = server.listen(QHostAddress::AnyIPv4, 0);
   return chosen ? server.serverPort() : wanted;
}
}  // namespace

void QtProcessWindow::setTerminateWait(int ms) { terminateWaitMs = ms; }
void QtProcessWindow::setRemoteWait(int ms) { remoteWaitMs = ms; }
void QtProcessWindow::setRunnerProgram(const QString &program) { runnerOverride = program; }

void QtProcessWindow::setupUi() {
   // Closing the window deletes it, so windows must be made with new; the destructor then deals
   // with a child that still runs.
   setAttribute(Qt::WA_DeleteOnClose);
   setWindowTitle(tr("QtProcessWindow"));
   resize(700, 600);

   QWidget *central = new QWidget(this);
   QVBoxLayout *layout = new QVBoxLayout(central);
   QGroupBox *controls = new QGroupBox(tr("Controls"), central);
   QHBoxLayout *controlRow = new QHBoxLayout(controls);
   QPushButton *probes = new QPushButton("Probes", controls);
   QPushButton *stop = new QPushButton("Stop", controls);
   controlRow->addWidget(probes);
   controlRow->addWidget(stop);
   connect(probes, &QPushButton::clicked, this, &QtProcessWindow::probesButtonClicked);
   connect(stop, &QPushButton::clicked, this, &QtProcessWindow::stopButtonClicked);
   layout->addWidget(controls);
   QGroupBox *networks = new QGroupBox(tr("Network"), central);
   QGridLayout *grid = new QGridLayout(networks);
   tabs = new QTabWidget(networks);
   grid->addWidget(tabs, 0, 0);
   layout->addWidget(networks);
   setCentralWidget(central);

   outputDock = new QDockWidget(tr("Main output"), this);
   outputDock->setGeometry(0, 252, 251, 150);
   // Leaving out the closable feature keeps the user from closing the log, the one place where
   // errors are shown.
   outputDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
   QWidget *contents = new QWidget;
   contents->setObjectName("dockWidgetContents");
   QGridLayout *outputGrid = new QGridLayout(contents);
   outputGrid->setObjectName("gridLayout_3");
   output = new QTextBrowser(contents);
   output->setObjectName("textBrowser");
   output->setReadOnly(false);
   // The view is a log: an undo history would keep every dropped line.
   output->setUndoRedoEnabled(false);
   outputGrid->addWidget(output, 1, 0);
   outputDock->setWidget(contents);
   addDockWidget(Qt::BottomDockWidgetArea, outputDock);
   setAnimated(false);

   // Registering comes before any load, and after tabs exists, because the networks reported
   // during loading are added to tabs at once.
   document = new UIDocument("");
   document->setEditable(false);
   document->registerEvents(this);
}

QtProcessWindow::QtProcessWindow(QtNorvane *mainWindow, UIDocument *userDocument)
    : QMainWindow(mainWindow), mainWindow(mainWindow), host("localhost"), port(0) {
   setupUi();
   if (!userDocument) return;
   const QFileInfo file(QString::fromStdString(userDocument->getPath()));
   documentName = file.fileName();
   // Relative file names in the document are meant from its own folder.
   if (file.isFile()) documentFolder = file.absolutePath();

   const int wanted = userDocument->getConnectionPort();
   bool chosen = false;
   const int served = choosePort(wanted, chosen);
   // A document that asked for port 0 gets no warning, since no port of its own was taken.
   if (chosen && wanted != 0)
      QMessageBox::warning(this, tr("Warning"),
                           tr("Port '%1' is already used. The port '%2' was chosen automatically.")
                               .arg(wanted)
                               .arg(served));

   // The child gets the chosen port; the user's document keeps its own.
   userDocument->setConnectionPort(served);
   int length = 0;
   char *text = userDocument->saveToMemory(length);
   userDocument->setConnectionPort(wanted);

   try {
      // This copy only feeds the view. If it fails to load, the message goes to the log and the
      // child is still started with the same text.
      document->loadFromMemory(text, length);
   } catch (BaseException *e) {
      appendLine(takeExceptionText(e));
   }
   document->setEditable(false);
   // Read from the loaded copy, so it is the served port; the child's own report on standard error
   // may replace it later.
   port = document->getConnectionPort();
   start(text, length);
   // Freed only after start, which passes the text to QProcess; its write buffer holds a copy
   // until the child reads it.
   std::free(text);
   setProcessTitle();
}

void QtProcessWindow::setProcessTitle() {
   setWindowTitle(tr("Process \"%1\" - port %2").arg(documentName).arg(port));
}

QtProcessWindow::~QtProcessWindow() {
   // Closing the attach connection must not report to a window that goes.
   if (remote) remote->disconnect(this);
   if (process) {
      // Deleting a QProcess kills a child that still runs, so a running one is handed to a
      // ChildReaper with the wait instead.
      if (process->state() != QProcess::NotRunning)
         new ChildReaper(process, terminateWaitMs);
      else
         delete process;
      process = nullptr;
   }
   if (document) {
      // Withdrawn before the delete, so that the document cannot call back into a window that is
      // being destroyed.
      document->unregisterEvents(this);
      delete document;
      document = nullptr;
   }
}

// Launches the runner and sends it the document. With no text nothing is started and process stays
// null, which the other methods check for.
void QtProcessWindow::start(char *data, int length) {
   if (!data || length <= 0) return;
   process = new QProcess(this);
   connect(process, &QProcess::errorOccurred, this, &QtProcessWindow::error);
   connect(process, &QProcess::finished, this, &QtProcessWindow::finished);
   connect(process, &QProcess::readyReadStandardError, this, &QtProcessWindow::readyReadStandardError);
   connect(process, &QProcess::readyReadStandardOutput, this, &QtProcessWindow::readyReadStandardOutput);
   connect(process, &QProcess::started, this, &QtProcessWindow::started);
   connect(process, &QProcess::stateChanged, this, &QtProcessWindow::stateChanged);
   const QString program =
       runnerOverride.isEmpty() ? runnerProgram(QCoreApplication::applicationDirPath()) : runnerOverride;
   if (!documentFolder.isEmpty()) process->setWorkingDirectory(documentFolder);
   // The child must not outlive the editor, however the editor ends: it is
   // told as by a stop request, also when the editor went before this ran.
   const pid_t editor = ::getpid();
   // Runs in the child between fork and exec. The signal is requested before the parent is
   // checked: in the other order, an editor that ended between the two steps would go unnoticed.
   // The editor's pid is taken before the fork for this comparison.
   process->setChildProcessModifier([editor] {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != editor) ::raise(SIGTERM);
   });
   process->start(program, {"/dev/stdin"}, QIODevice::ReadWrite);
   process->write(data, length);
   // The channel closes once the buffered text is written; the runner then sees the end of its
   // input file.
   process->closeWriteChannel();
}

// Gives a network its own tab, scrolled to the top left of its contents, and routes links probed
// there to linkProbed.
QtNetwork *QtProcessWindow::addNetwork(UINetwork *network) {
   QtNetwork *view = new QtNetwork(nullptr, network);
   view->centerOn(view->scene()->itemsBoundingRect().topLeft());
   view->setObjectName(QString::fromStdString(network->getName()));
   tabs->addTab(view, QString::fromLatin1(network->getName().c_str()));
   connect(view, &QtNetwork::signalLinkProbed, this, &QtProcessWindow::linkProbed);
   return view;
}

void QtProcessWindow::notifyNetworkAdded(const UIDocument *, const UINetwork *net) {
   std::cerr << "QtProcessWindow::notifyNetworkAdded(const UIDocument *doc, const UINetwork* net)" << std::endl;
   addNetwork(const_cast<UINetwork *>(net));
}

// Adds text to the log and keeps the newest outputLineLimit lines below a first line that counts
// the dropped ones. That count line exists only once something was dropped; counted records
// whether it was there before this call.
void QtProcessWindow::appendLine(const QString &text) {
   QTextDocument *view = output->document();
   const bool counted = droppedLines > 0;
   // A chunk longer than the view keeps only its end.
   QString chunk = text;
   const qsizetype breaks = chunk.count('\n');
   if (breaks >= outputLineLimit) {
      qsizetype at = -1;
      // Finds the last line break to cut. With a limit of 3, "a\nb\nc\nd\ne" has 4 breaks, so n
      // starts at 2, the cut falls after b, and c, d and e remain.
      for (qsizetype n = breaks - outputLineLimit + 1; n > 0; --n) at = chunk.indexOf('\n', at + 1);
      droppedLines += breaks - outputLineLimit + 1;
      chunk.remove(0, at + 1);
   }
   output->append(chunk);
   const int first = counted ? 1 : 0;
   // The count line is not part of the limit. With a limit of 3, a count line, 3 old lines and 2
   // new ones make 6 blocks, so excess is 6 - 1 - 3 = 2 and blocks 1 and 2 go.
   const int excess = view->blockCount() - first - outputLineLimit;
   if (excess > 0) {
      QTextCursor cursor(view->findBlockByNumber(first));
      cursor.setPosition(view->findBlockByNumber(first + excess).position(), QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
      droppedLines += excess;
   }
   if (droppedLines == 0) return;
   QTextCursor cursor(view->begin());
   // An existing count is selected, so the insertion below replaces it. The first time, a new
   // block is put in front instead, pushing the log down by one.
   if (counted) {
      cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
   } else {
      cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
      cursor.movePosition(QTextCursor::Start);
   }
   cursor.insertText(tr("%1 earlier lines were dropped").arg(droppedLines), QTextCharFormat());
}

// Shows the bytes as Latin-1 up to the first zero byte, then restores the colour so that later
// messages do not take on the child's.
void QtProcessWindow::appendColoured(const QByteArray &bytes, const QColor &colour) {
   const int zero = bytes.indexOf('\0');
   const QColor before = output->textColor();
   output->setTextColor(colour);
   appendLine(QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero)));
   output->setTextColor(before);
}

void QtProcessWindow::started() { appendLine(tr("<b>Process started</b>")); }

void QtProcessWindow::readyReadStandardOutput() {
   if (process) appendColoured(process->readAllStandardOutput(), Qt::green);
}

void QtProcessWindow::readyReadStandardError() {
   if (!process) return;
   const QByteArray bytes = process->readAllStandardError();
   appendColoured(bytes, Qt::red);
   // Probes go to the port the child really serves on, which it prints.
   stderrLine += bytes;
   int end;
   // A line may be split over two reads: the part without a line break waits in stderrLine until
   // the rest arrives. Each complete line is tried, so the last port reported wins.
   while ((end = stderrLine.indexOf('\n')) >= 0) {
      if (const std::optional<int> served = runnerPortFromLine(stderrLine.left(end))) {
         port = *served;
         setProcessTitle();
      }
      stderrLine.remove(0, end + 1);
   }
   // Output without line breaks must not grow the buffer endlessly.
   if (stderrLine.size() > 4096) stderrLine.clear();
}

// Reached after a crash too, so a stopped child is reported here and not as crashed in error().
void QtProcessWindow::finished(int exitCode, QProcess::ExitStatus) {
   if (stopAsked) appendLine(tr("<b>Process stopped</b>"));
   appendLine(tr("<b>Finished with exit code : %1</b>").arg(exitCode));
}

void QtProcessWindow::error(QProcess::ProcessError error) {
   switch (error) {
      case QProcess::FailedToStart: appendLine(tr("<b>Process error : FailedToStart</b>")); break;
      case QProcess::Crashed:
         // A child that a stop ended is reported as stopped when it finishes.
         if (!stopAsked) appendLine(tr("<b>Process error : Crashed</b>"));
         break;
      case QProcess::Timedout: appendLine(tr("<b>Process error : Timedout</b>")); break;
      case QProcess::ReadError: appendLine(tr("<b>Process error : ReadError</b>")); break;
      case QProcess::WriteError: appendLine(tr("<b>Process error : Write Error</b>")); break;
      case QProcess::UnknownError: appendLine(tr("<b>Process error : UnknownError</b>")); break;
      default: appendLine(tr("<b>Process error, unknown cause.</b>")); break;
   }
}

void QtProcessWindow::stateChanged(QProcess::ProcessState) {}

void QtProcessWindow::probesButtonClicked() {
   QtProbesDialog dialog(this);
   dialog.exec();
}

void QtProcessWindow::stopButtonClicked() {
   // The probes withdraw first, so the child still hears their lines.
   for (QtProbe *probe : findChildren<QtProbe *>()) probe->stop();
   if (!process) return;
   // Set before the signal is sent, because error() and finished() read it to tell a requested end
   // from a crash.
   stopAsked = true;
   process->terminate();
}

// The window becomes the probe's parent, which is how stopButtonClicked finds it. The probe gets
// the port known now; a later change of port does not reach it through this call.
void QtProcessWindow::linkProbed(int linkId, const QString &probeType) {
   QtProbe *probe = QtProbeRegistry::createProbe(probeType, this, host, port, linkId);
   if (!probe) {
      QMessageBox::warning(this, tr("QtVane"), tr("The probe '%1' is unavailable.").arg(probeType), QMessageBox::Ok,
                           QMessageBox::Ok);
      return;
   }
   probe->init();
   probe->move(QCursor::pos());
   probe->show();
}

// Only Yes lets a window with a running child close; Cancel is the default. The child is merely
// asked to end here, and the destructor takes care of one that has not ended yet.
void QtProcessWindow::closeEvent(QCloseEvent *event) {
   if (process && process->state() != QProcess::NotRunning) {
      const QMessageBox::StandardButton answer = QMessageBox::warning(
          this, tr("QtVane"), tr("A process is still running.\nDo you want to terminate the process?"),
          QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
      if (answer != QMessageBox::Yes) {
         event->ignore();
         return;
      }
      process->terminate();
   }
   event->accept();
}

// Remote attach. Each step waits asynchronously; the window stays usable.

QtProcessWindow::QtProcessWindow(QtNorvane *mainWindow, QString remoteHost, int remotePort, QString name)
    : QMainWindow(mainWindow),
      mainWindow(mainWindow),
      host(std::move(remoteHost)),
      port(remotePort),
      documentName(std::move(name)) {
   // One single-shot timer covers both phases, connecting and then downloading; remoteUp tells
   // remoteTimedOut which one ran out.
   setupUi();
   remote = new QTcpSocket(this);
   remoteTimer = new QTimer(this);
   remoteTimer->setSingleShot(true);
   connect(remoteTimer, &QTimer::timeout, this, &QtProcessWindow::remoteTimedOut);
   connect(remote, &QTcpSocket::connected, this, &QtProcessWindow::remoteConnected);
   connect(remote, &QTcpSocket::errorOccurred, this, [this] {
      // A refused connection is reported at once instead of after the full wait. Stopping the
      // timer first makes sure the failure is reported once. Errors after connecting are left to
      // remoteDisconnected and the timer.
      if (!remoteUp && remoteTimer->isActive()) {
         remoteTimer->stop();
         remoteTimedOut();
      }
   });
   remote->connectToHost(host, static_cast<quint16>(port));
   remoteTimer->start(remoteWaitMs);
}

void QtProcessWindow::remoteConnected() {
   remoteUp = true;
   // Connected only now, so a failed attempt cannot also report a lost connection.
   connect(remote, &QTcpSocket::disconnected, this, &QtProcessWindow::remoteDisconnected);
   connect(remote, &QTcpSocket::readyRead, this, &QtProcessWindow::remoteReadyRead);
   appendLine(tr("Connected on %1:%2.").arg(host).arg(port));
   remote->write(wire::whichRequest);
   remoteTimer->start(remoteWaitMs);
}

void QtProcessWindow::remoteReadyRead() {
   // Input that arrives after the download has finished or was refused is not read.
   if (download.state() != DocumentDownload::Waiting) return;
   switch (download.feed(remote->readAll())) {
      // Each piece restarts the wait, so the limit applies to silence and not to the whole
      // transfer: a large document may take much longer.
      case DocumentDownload::Waiting: remoteTimer->start(remoteWaitMs); break;
      case DocumentDownload::BadLength:
         remoteTimer->stop();
         appendLine(tr("Refused the document from host %1:%2: invalid length %3.")
                        .arg(host)
                        .arg(port)
                        .arg(download.length()));
         break;
      case DocumentDownload::Done:
         remoteTimer->stop();
         remoteLoad();
         break;
   }
}

// Also called directly when connecting fails. Before the connection is up it gives up the attempt;
// afterwards it gives up only an unfinished download and leaves the connection open.
void QtProcessWindow::remoteTimedOut() {
   if (!remoteUp) {
      remote->abort();
      appendLine(tr("Can't connect to host : %1:%2").arg(host).arg(port));
      return;
   }
   // A stalled transfer is given up; what came is dropped.
   if (download.state() == DocumentDownload::Waiting) {
      // Without this, late data would restart the timer and could still load a document already
      // reported as missing.
      disconnect(remote, &QTcpSocket::readyRead, this, &QtProcessWindow::remoteReadyRead);
      appendLine(tr("No document received from host : %1:%2").arg(host).arg(port));
   }
}

// Loads the complete text, which fills the tabs. This runs inside a Qt slot, and exceptions must
// not pass through Qt's event loop, hence the catch-all. A failure returns early and leaves the
// window title as it was.
void QtProcessWindow::remoteLoad() {
   const QByteArray &text = download.text();
   try {
      document->loadFromMemory(text.constData(), static_cast<int>(text.size()));
   } catch (BaseException *e) {
      appendLine(tr("Can't load the document from host : %1:%2").arg(host).arg(port));
      appendLine(takeExceptionText(e));
      return;
   } catch (...) {
      appendLine(tr("Can't load the document from host : %1:%2").arg(host).arg(port));
      return;
   }
   document->setEditable(false);
   // A name given by the caller wins over the document's own.
   const QString name = documentName.isEmpty() ? QString::fromStdString(document->getName()) : documentName;
   appendLine(tr("Document '%1' downloaded (size = %2).").arg(name).arg(text.size()));
   setWindowTitle(tr("Remote \"%1\" - host \"%2\" - port %3").arg(name, host).arg(port));
}

// The window stays open with what it has loaded; no new connection is tried.
void QtProcessWindow::remoteDisconnected() {
   appendLine(tr("Connection lost with the host : %1:%2").arg(host).arg(port));
}

}  // namespace NV
