#ifndef NV_QT_PROBE_CONSOLE_H
#define NV_QT_PROBE_CONSOLE_H

#include <QByteArray>
#include <QTimer>
#include <memory>

#include "BoundedTextLog.h"
#include "QtProbe.h"

class QTextBrowser;

namespace NV {

// The probe every link offers: prints what the server sends as text, one
// paragraph per received chunk, with a line of its own per connection event.
// The view keeps the last lines only, and takes what arrives in batches, so
// a link that carries values as fast as they come does not stall the editor.
class QtProbeConsole : public QtProbe {
   Q_OBJECT

 public:
   // How long received text waits, at most, before the view shows it; more
   // than this many bytes waiting are shown at once.
   static constexpr int batchIntervalMs = 100;
   static constexpr qsizetype batchBytes = 1 << 20;

   QtProbeConsole(QWidget *parent, const QString &host, const int &port, const int &linkId);
   ~QtProbeConsole() override;

   void stop() override;
   QTextBrowser *view() const { return textView; }

 public slots:
   void connected() override;
   void error(QAbstractSocket::SocketError socketError) override;

 protected:
   void dataReceived(const QByteArray &data) override;
   void setupUi() override;

 private:
   void appendLine(const QString &line);
   void showPending();

   QTextBrowser *textView = nullptr;
   std::unique_ptr<BoundedTextLog> log;
   // Received chunks not shown yet, separated by line ends.
   QByteArray pending;
   bool hasPending = false;
   QTimer batchTimer;
};

// The line shown for a socket error.
QString probeErrorMessage(QAbstractSocket::SocketError socketError);

extern int dummy_probe_initializer_for_QtProbeConsole;

}  // namespace NV

#endif
