#include "QtProbesDialog.h"

#include <QTcpSocket>
#include <QTextEdit>
#include <QVBoxLayout>

#include "NorvaneWire.h"
#include "QtProcessWindow.h"

namespace NV {

QtProbesDialog::QtProbesDialog(QtProcessWindow *window) : QDialog(window), window(window) {
   layout = new QVBoxLayout(this);
   text = new QTextEdit(this);
   layout->addWidget(text);
   socket = new QTcpSocket(this);
   socket->connectToHost(window->getProcessHost(), static_cast<quint16>(window->getProcessPort()));
   connect(socket, &QTcpSocket::connected, this, &QtProbesDialog::connected);
   connect(socket, &QTcpSocket::readyRead, this, &QtProbesDialog::readyRead);
}

QtProbesDialog::~QtProbesDialog() {
   socket->close();
   delete socket;
}

void QtProbesDialog::connected() {
   text->append(tr("Connected"));
   socket->write(wire::listRequest);
}

void QtProbesDialog::readyRead() {
   while (socket->canReadLine()) {
      QByteArray line = socket->readLine();
      const int zero = line.indexOf('\0');
      if (zero >= 0) line.truncate(zero);
      while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
      text->append(QString::fromLatin1(line));
   }
}

}  // namespace NV
