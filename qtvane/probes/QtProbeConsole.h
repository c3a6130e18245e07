#ifndef NV_QT_PROBE_CONSOLE_H
#define NV_QT_PROBE_CONSOLE_H

#include "QtProbe.h"

class QTextBrowser;

namespace NV {

// The probe every link offers: prints what the server sends as text, one
// paragraph per received chunk, with a line of its own per connection event.
class QtProbeConsole : public QtProbe {
   Q_OBJECT

 public:
   QtProbeConsole(QWidget *parent, const QString &host, const int &port, const int &linkId);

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

   QTextBrowser *textView = nullptr;
};

// The line shown for a socket error.
QString probeErrorMessage(QAbstractSocket::SocketError socketError);

extern int dummy_probe_initializer_for_QtProbeConsole;

}  // namespace NV

#endif
