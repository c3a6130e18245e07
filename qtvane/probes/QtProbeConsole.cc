#include "QtProbeConsole.h"

#include <QTextBrowser>
#include <QVBoxLayout>
#include <utility>
// Before the registration below: it prints while the library loads.
#include <iostream>

#include "QtProbeRegistry.h"

namespace NV {

int dummy_probe_initializer_for_QtProbeConsole =
    QtProbeRegistry::registerFactory("QtProbeConsole", new QtProbeFactory<QtProbeConsole>);

QString probeErrorMessage(QAbstractSocket::SocketError socketError) {
   switch (socketError) {
      case QAbstractSocket::RemoteHostClosedError:
         return QtProbeConsole::tr("Connection lost.");
      case QAbstractSocket::HostNotFoundError:
         return QtProbeConsole::tr("Host not found.");
      case QAbstractSocket::ConnectionRefusedError:
         return QtProbeConsole::tr("Host unavailable.");
      default:
         return QtProbeConsole::tr("QTcpSocket: Unknown error occured!");
   }
}

QtProbeConsole::QtProbeConsole(QWidget *parent, const QString &host, const int &port, const int &linkId)
    : QtProbe(parent, host, port, linkId) {
   batchTimer.setSingleShot(true);
   batchTimer.setInterval(batchIntervalMs);
   connect(&batchTimer, &QTimer::timeout, this, &QtProbeConsole::showPending);
}

QtProbeConsole::~QtProbeConsole() = default;

void QtProbeConsole::setupUi() {
   setWindowTitle(tr("Link %1").arg(linkId));
   setGeometry(0, 252, 251, 150);
   QWidget *central = new QWidget(this);
   QVBoxLayout *layout = new QVBoxLayout(central);
   textView = new QTextBrowser(central);
   layout->addWidget(textView);
   setCentralWidget(central);
   log = std::make_unique<BoundedTextLog>(textView);
}

void QtProbeConsole::appendLine(const QString &line) {
   // What arrived before the event is shown before it.
   showPending();
   if (log) log->append(line);
}

void QtProbeConsole::showPending() {
   batchTimer.stop();
   if (!hasPending) return;
   hasPending = false;
   const QByteArray text = std::exchange(pending, {});
   // Values are text, whatever markup they look like.
   if (log) log->append(QString::fromLatin1(text), Qt::PlainText);
}

void QtProbeConsole::dataReceived(const QByteArray &data) {
   // Text ends at a zero byte, as a C string would.
   const qsizetype end = data.indexOf('\0');
   // Each chunk stays a paragraph of its own.
   if (hasPending) pending += '\n';
   pending += end < 0 ? data : data.left(end);
   hasPending = true;
   if (pending.size() > batchBytes)
      showPending();
   else if (!batchTimer.isActive())
      batchTimer.start();
}

void QtProbeConsole::connected() {
   appendLine(tr("Connected"));
   QtProbe::connected();
}

void QtProbeConsole::stop() {
   appendLine(tr("Stopped."));
   QtProbe::stop();
}

void QtProbeConsole::error(QAbstractSocket::SocketError socketError) {
   appendLine(probeErrorMessage(socketError));
   QtProbe::error(socketError);
}

}  // namespace NV
