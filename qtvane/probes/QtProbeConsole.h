#ifndef NV_QT_PROBE_CONSOLE_H
#define NV_QT_PROBE_CONSOLE_H

#include <QString>
#include <QTimer>
#include <memory>

#include "BoundedTextLog.h"
#include "QtProbe.h"

class QTextBrowser;

namespace NV {

// The probe every link offers: prints what the server sends as text, one
// paragraph per received chunk, with a line of its own per connection event.
// The view keeps the last lines only and takes what arrives in small steps,
// so a link that carries values as fast as they come neither grows the
// editor nor keeps it from answering.
class QtProbeConsole : public QtProbe {
   Q_OBJECT

 public:
   // What arrives waits this long before the view shows it, so that it
   // comes in batches; a batch larger than a step goes on in steps, a
   // step interval apart.
   static constexpr int batchIntervalMs = 100;
   static constexpr int stepIntervalMs = 20;
   static constexpr qsizetype linesPerStep = 500;
   // Longer lines keep their start, and say how much was cut.
   static constexpr qsizetype lineLength = 4096;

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
   void keepLastLines();
   void showStep();

   QTextBrowser *textView = nullptr;
   std::unique_ptr<BoundedTextLog> log;
   // Paragraphs not shown yet, separated by line ends, and their line ends.
   QString pending;
   bool hasPending = false;
   qsizetype pendingBreaks = 0;
   // Lines cut from the pending text because later ones filled the view.
   qint64 unshown = 0;
   QTimer stepTimer;
};

// The line shown for a socket error.
QString probeErrorMessage(QAbstractSocket::SocketError socketError);

extern int dummy_probe_initializer_for_QtProbeConsole;

}  // namespace NV

#endif
