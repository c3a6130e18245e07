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
   stepTimer.setSingleShot(true);
   connect(&stepTimer, &QTimer::timeout, this, &QtProbeConsole::showStep);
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

// Events and values share one queue, so that each is shown in its place.
void QtProbeConsole::appendLine(const QString &line) {
   if (hasPending) {
      pending += '\n';
      pendingBreaks++;
   }
   const QString bounded = boundLineLengths(line, lineLength);
   pending += bounded;
   pendingBreaks += bounded.count('\n');
   hasPending = true;
   // What no view could show goes at once: the queue stays bounded.
   if (pendingBreaks >= 2 * BoundedTextLog::defaultLineLimit) keepLastLines();
   if (!stepTimer.isActive()) stepTimer.start(batchIntervalMs);
}

// Keeps the lines of the queue that the view can still show; the view's
// own lines, earlier still, go with those cut.
void QtProbeConsole::keepLastLines() {
   const qsizetype limit = BoundedTextLog::defaultLineLimit;
   if (pendingBreaks < limit) return;
   unshown += pendingBreaks - limit + 1;
   pending.remove(0, lastLinesStart(pending, limit));
   pendingBreaks = limit - 1;
}

void QtProbeConsole::showStep() {
   if (!hasPending || !log) return;
   keepLastLines();
   if (unshown > 0) log->dropShown(std::exchange(unshown, 0));
   QString step;
   if (pendingBreaks < linesPerStep) {
      step = std::exchange(pending, {});
      hasPending = false;
      pendingBreaks = 0;
   } else {
      qsizetype end = -1;
      for (qsizetype n = linesPerStep; n > 0; --n) end = pending.indexOf('\n', end + 1);
      step = pending.left(end);
      pending.remove(0, end + 1);
      pendingBreaks -= linesPerStep;
   }
   // Values are text, whatever markup they look like.
   log->append(step, Qt::PlainText);
   if (hasPending) stepTimer.start(stepIntervalMs);
}

void QtProbeConsole::dataReceived(const QByteArray &data) {
   // Text ends at a zero byte, as a C string would.
   const qsizetype end = data.indexOf('\0');
   appendLine(QString::fromLatin1(end < 0 ? data : data.left(end)));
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
