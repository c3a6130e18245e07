#include "QtProbe.h"

#include <QTcpSocket>

#include "NorvaneWire.h"

namespace NV {

namespace {
QByteArray requestLine(const char *command, int linkId) {
   return QByteArray(command) + ' ' + QByteArray::number(linkId) + '\n';
}
}  // namespace

QByteArray probeConnectLine(int linkId) { return requestLine(wire::connectCommand, linkId); }

QByteArray probeDisconnectLine(int linkId) { return requestLine(wire::disconnectCommand, linkId); }

QtProbe::QtProbe(QWidget *parent, const QString &host, const int &port, const int &linkId)
    : QMainWindow(parent), linkId(linkId), host(host), port(port) {}

QtProbe::~QtProbe() {
   if (socket) {
      // The base stop, whatever a subclass made of it: the server must hear
      // that this client leaves the link.
      stopConnection();
      delete socket;
      socket = nullptr;
   }
}

void QtProbe::init() {
   setupUi();
   setAttribute(Qt::WA_DeleteOnClose);
   socket = new QTcpSocket(this);
   socket->connectToHost(host, static_cast<quint16>(port), QIODevice::ReadWrite);
   connect(socket, &QTcpSocket::connected, this, &QtProbe::connected);
   connect(socket, &QTcpSocket::readyRead, this, &QtProbe::readyRead);
   connect(socket, &QTcpSocket::errorOccurred, this, &QtProbe::error);
}

void QtProbe::stop() { stopConnection(); }

void QtProbe::stopConnection() {
   if (!socket) return;
   if (socket->state() == QAbstractSocket::ConnectedState) {
      socket->write(probeDisconnectLine(linkId));
      socket->flush();
   }
   socket->close();
}

void QtProbe::connected() {
   // A probe stopped while connecting has nothing to ask for.
   if (socket && socket->isOpen()) socket->write(probeConnectLine(linkId));
}

void QtProbe::error(QAbstractSocket::SocketError) {
   if (socket) socket->close();
}

void QtProbe::readyRead() {
   if (!socket) return;
   const qint64 available = socket->bytesAvailable();
   dataReceived(socket->read(available));
}

}  // namespace NV
