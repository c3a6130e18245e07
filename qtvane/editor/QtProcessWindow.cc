/*
 * Shows a running document: its networks as tabs, its output in a dock and probes on its links.
 * One constructor starts a child process through a runner, the other attaches to a server at a
 * given host and port; both begin with setupUi. The window loads its own read-only document and
 * listens to it, so loading it creates the tabs. Messages from either source go through
 * appendLine, and host and port tell the probes where to connect.
 */
#include "QtProcessWindow.h"

#include <QCloseEvent>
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
#include <QTextBrowser>
#include <QVBoxLayout>
#include <cstdlib>
#include <iostream>

#include "BaseException.h"
#include "EditorMessages.h"
#include "QtChildRunner.h"
#include "QtNetwork.h"
#include "QtNorvane.h"
#include "QtProbe.h"
#include "QtProbeRegistry.h"
#include "QtProbesDialog.h"
#include "QtRemoteAttach.h"
#include "UINetwork.h"

namespace NV {

namespace {
// The port the child should serve on: the document's own when it is free,
// else one the system chooses (then also returned in chosen).
int choosePort(int wanted, bool &chosen) {
   // The server only tests the port. It closes when the function returns, which frees the port for
   // the child.
   QTcpServer server;
   chosen = false;
   if (wanted != 0 && server.listen(QHostAddress::AnyIPv4, wanted)) return wanted;
   // Listening on port 0 lets the system pick: if 7000 is wanted but taken, the result may be
   // 50123 with chosen set. Should this fail too, the wanted port is returned and chosen stays
   // false.
   chosen = server.listen(QHostAddress::AnyIPv4, 0);
   return chosen ? server.serverPort() : wanted;
}
}  // namespace

void QtProcessWindow::setupUi() {
   // An accepted close therefore deletes the window, and its destructor cleans up the runner, the
   // attachment and the document.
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
   // Leaves out the closable feature, so the user can move or float the output but not close it.
   outputDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
   QWidget *contents = new QWidget;
   contents->setObjectName("dockWidgetContents");
   QGridLayout *outputGrid = new QGridLayout(contents);
   outputGrid->setObjectName("gridLayout_3");
   output = new QTextBrowser(contents);
   output->setObjectName("textBrowser");
   output->setReadOnly(false);
   log = std::make_unique<BoundedTextLog>(output, outputLineLimit);
   outputGrid->addWidget(output, 1, 0);
   outputDock->setWidget(contents);
   addDockWidget(Qt::BottomDockWidgetArea, outputDock);
   setAnimated(false);

   // Registered while still empty: notifyNetworkAdded has to be in place before a load, or the
   // networks would get no tabs.
   document = new UIDocument("");
   document->setEditable(false);
   document->registerEvents(this);
}

// Without a document the window stays empty, with port 0 and no runner.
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
   // A document that asked for port 0 left the choice to the system, so it gets no warning.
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
      // A failed load is reported in the output, and the child is still started with the same
      // text.
      document->loadFromMemory(text, length);
   } catch (BaseException *e) {
      appendLine(takeExceptionText(e));
   }
   document->setEditable(false);
   // Read from the window's own copy, which was saved with the chosen port in it.
   port = document->getConnectionPort();
   runner = new QtChildRunner(this, documentFolder);
   connect(runner, &QtChildRunner::message, this, &QtProcessWindow::appendLine);
   connect(runner, &QtChildRunner::printed, this, &QtProcessWindow::appendColoured);
   // The child's report replaces the expected port, so the title and probes opened later use the
   // one really served.
   connect(runner, &QtChildRunner::portServed, this, [this](int served) {
      port = served;
      setProcessTitle();
   });
   // Started after the connections, so its first messages find a receiver. The text serves both
   // the load above and this call, hence it is freed only afterwards.
   runner->start(text, length);
   std::free(text);
   setProcessTitle();
}

QProcess *QtProcessWindow::getProcess() const { return runner ? runner->getProcess() : nullptr; }

void QtProcessWindow::setProcessTitle() {
   setWindowTitle(tr("Process \"%1\" - port %2").arg(documentName).arg(port));
}

QtProcessWindow::~QtProcessWindow() {
   // Neither may report to a window that goes.
   delete runner;
   delete attach;
   if (document) {
      // Unregistered first, so that nothing the document reports while being deleted reaches this
      // window.
      document->unregisterEvents(this);
      delete document;
      document = nullptr;
   }
}

// The view is made without a parent; addTab hands it to the tab widget, which then owns it.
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
   // The notice passes the network as const, but the view takes one it may change.
   addNetwork(const_cast<UINetwork *>(net));
}

// Cuts overlong lines, while the log bounds how many are kept, so a child that prints without end
// cannot grow the window without limit.
void QtProcessWindow::appendLine(const QString &text) { log->append(boundLineLengths(text, outputLineLength)); }

// Shows the bytes up to the first zero, read as Latin-1: "ab", a zero, then "cd" prints "ab". The
// previous colour is put back so that later messages are not tinted.
void QtProcessWindow::appendColoured(const QByteArray &bytes, const QColor &colour) {
   const int zero = bytes.indexOf('\0');
   const QColor before = output->textColor();
   output->setTextColor(colour);
   appendLine(QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero)));
   output->setTextColor(before);
}

void QtProcessWindow::probesButtonClicked() {
   QtProbesDialog dialog(this);
   dialog.exec();
}

// A remote window has no runner, so there only its probes stop.
void QtProcessWindow::stopButtonClicked() {
   // The probes withdraw first, so the child still hears their lines.
   for (QtProbe *probe : findChildren<QtProbe *>()) probe->stop();
   if (runner) runner->stop();
}

void QtProcessWindow::linkProbed(int linkId, const QString &probeType) {
   // The registry may have no probe to give for this type; the null is answered with a warning
   // before anything uses it.
   QtProbe *probe = QtProbeRegistry::createProbe(probeType, this, host, port, linkId);
   if (!probe) {
      QMessageBox::warning(this, tr("QtVane"), tr("The probe '%1' is unavailable.").arg(probeType), QMessageBox::Ok,
                           QMessageBox::Ok);
      return;
   }
   // A remote runner's folder is not known here.
   if (runner) probe->setRunFolder(runner->workingFolder());
   probe->init();
   probe->move(QCursor::pos());
   probe->show();
}

// Asks only while a child is running. Anything but Yes ignores the event, which keeps both window
// and child; Yes stops the child before the window goes.
void QtProcessWindow::closeEvent(QCloseEvent *event) {
   if (runner && runner->isRunning()) {
      const QMessageBox::StandardButton answer = QMessageBox::warning(
          this, tr("QtVane"), tr("A process is still running.\nDo you want to terminate the process?"),
          QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
      if (answer != QMessageBox::Yes) {
         event->ignore();
         return;
      }
      runner->stop();
   }
   event->accept();
}

QtProcessWindow::QtProcessWindow(QtNorvane *mainWindow, QString remoteHost, int remotePort, QString name)
    : QMainWindow(mainWindow),
      mainWindow(mainWindow),
      host(std::move(remoteHost)),
      port(remotePort),
      documentName(std::move(name)) {
   setupUi();
   // Uses the members, since the parameter remoteHost has already been moved from.
   attach = new QtRemoteAttach(this, host, port);
   connect(attach, &QtRemoteAttach::message, this, &QtProcessWindow::appendLine);
   connect(attach, &QtRemoteAttach::documentReceived, this, &QtProcessWindow::loadRemoteDocument);
}

void QtProcessWindow::loadRemoteDocument(const QByteArray &text) {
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
   // A name given to the constructor wins; an empty one gives way to the name stored in the
   // document.
   const QString name = documentName.isEmpty() ? QString::fromStdString(document->getName()) : documentName;
   appendLine(tr("Document '%1' downloaded (size = %2).").arg(name).arg(text.size()));
   setWindowTitle(tr("Remote \"%1\" - host \"%2\" - port %3").arg(name, host).arg(port));
}

}  // namespace NV
