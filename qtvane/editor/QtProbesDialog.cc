#include "QtProbesDialog.h"

#include <QStringList>
#include <QTcpSocket>
#include <QTextEdit>
#include <QVBoxLayout>

#include "BoundedTextLog.h"
#include "NorvaneWire.h"
#include "QtProcessWindow.h"

namespace NV {

QtProbesDialog::QtProbesDialog(QtProcessWindow *window) : QDialog(window), window(window) {
   layout = new QVBoxLayout(this);
   text = new QTextEdit(this);
   layout->addWidget(text);
   log = std::make_unique<BoundedTextLog>(text);
   socket = new QTcpSocket(this);
   // The socket buffers at most one line's worth, so a server that never
   // ends a line cannot grow the editor.
   socket->setReadBufferSize(maxLineBytes);
   socket->connectToHost(window->getProcessHost(), static_cast<quint16>(window->getProcessPort()));
   connect(socket, &QTcpSocket::connected, this, &QtProbesDialog::connected);
   connect(socket, &QTcpSocket::readyRead, this, &QtProbesDialog::readyRead);
}

QtProbesDialog::~QtProbesDialog() {
   socket->close();
   delete socket;
}

void QtProbesDialog::connected() {
   log->append(tr("Connected"));
   socket->write(wire::listRequest);
}

void QtProbesDialog::readyRead() {
   // One append for all the lines at hand: a long list costs one update.
   QStringList lines;
   while (socket->canReadLine()) {
      QByteArray line = socket->readLine();
      const int zero = line.indexOf('\0');
      if (zero >= 0) line.truncate(zero);
      while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
      lines.append(QString::fromLatin1(line));
   }
   if (!lines.isEmpty()) log->append(lines.join('\n'), Qt::PlainText);
   if (socket->bytesAvailable() >= maxLineBytes) {
      log->append(tr("The server sent a line longer than %1 bytes; the connection is closed.").arg(maxLineBytes));
      socket->abort();
   }
}

}  // namespace NV
