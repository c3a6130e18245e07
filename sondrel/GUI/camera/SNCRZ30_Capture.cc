#include "SNCRZ30_Capture.h"

#include <QBuffer>
#include <QImageReader>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <iostream>
#include <memory>

namespace NV {

namespace {

const char *const commandPath = "/command/ptzf.cgi";
const char *const viscaPath = "/command/visca-gen.cgi";
const QByteArray homeBody = "VISCA=81010605FF";
const QByteArray resetBody = "VISCA=81010604FF";
const QByteArray autoSpeedBody = "VISCA=8101062403FF";

// Clamps a position into [low, high], saying so when it was outside.
int clampPosition(const char *name, int value, int low, int high) {
   if (value >= low && value <= high) return value;
   std::cerr << name << " position : " << value << " out of range" << std::endl;
   return std::clamp(value, low, high);
}

// The four 4-bit groups of the low 16 bits, most significant first, each as
// "0" and one lower-case hexadecimal digit.
QByteArray nibbleText(int value) {
   static const char digits[] = "0123456789abcdef";
   const unsigned bits = static_cast<unsigned>(value) & 0xFFFFu;
   QByteArray text;
   for (int shift = 12; shift >= 0; shift -= 4) {
      text += '0';
      text += digits[(bits >> shift) & 0xFu];
   }
   return text;
}

QByteArray authority(const std::string &host, int port) {
   return QByteArray::fromStdString(host) + ':' + QByteArray::number(port);
}

QByteArray hostHeader(const std::string &host, int port) { return "Host: " + authority(host, port) + "\r\n"; }

}  // namespace

int cameraPositionUnits(int position) {
   return static_cast<int>((position + 0.5) * 1.44);
}

QByteArray absolutePositionBody(int panUnits, int tiltUnits, int panSpeed, int tiltSpeed) {
   auto byteText = [](int value) { return QByteArray::number(value & 0xFF, 16).rightJustified(2, '0'); };
   return "VISCA=81010602" + byteText(panSpeed) + byteText(tiltSpeed) + nibbleText(panUnits) +
          nibbleText(tiltUnits) + "FF";
}

bool pictureSizeAccepted(QSize size) {
   return size.isValid() && size.width() <= maxPictureSide && size.height() <= maxPictureSide;
}

SNCRZ30_Capture::SNCRZ30_Capture(std::string host, int port, int speed, QObject *parent)
    : QObject(parent), host(std::move(host)), port(port), speed(speed) {
   reset();
   home();
   autoPanTiltSpeed(false);
   init();
}

SNCRZ30_Capture::~SNCRZ30_Capture() {
   // Sockets close while the client goes; none of them may call back into a
   // client half destroyed.
   for (QTcpSocket *socket : findChildren<QTcpSocket *>()) socket->disconnect(this);
}

QTcpSocket *SNCRZ30_Capture::connectToCamera(const QByteArray &request) {
   auto *socket = new QTcpSocket(this);
   // Qt reads no further ahead than this; the kernel's window holds back
   // the rest of whatever the camera sends.
   socket->setReadBufferSize(readBufferBytes);
   connect(socket, &QTcpSocket::connected, this, [socket, request] { socket->write(request); });
   socket->connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
   return socket;
}

void SNCRZ30_Capture::init() {
   if (video) return;
   // HTTP/1.0, so that the stream is not chunked: the stream's head and part
   // heads are dropped with everything else before a picture's start marker.
   video = connectToCamera("GET /image?speed=" + QByteArray::number(speed) + " HTTP/1.0\r\n" +
                           hostHeader(host, port) + "\r\n");
   connect(video, &QTcpSocket::readyRead, this, &SNCRZ30_Capture::dataReady);
   connect(video, &QTcpSocket::disconnected, this, &SNCRZ30_Capture::streamEnded);
   connect(video, &QTcpSocket::errorOccurred, this, &SNCRZ30_Capture::streamEnded);
}

void SNCRZ30_Capture::streamEnded() {
   if (!video) return;
   const QAbstractSocket::SocketError error = video->error();
   if (error != QAbstractSocket::RemoteHostClosedError && error != QAbstractSocket::UnknownSocketError)
      std::cerr << "camera stream: " << video->errorString().toStdString() << std::endl;
   video->disconnect(this);
   video->deleteLater();
   video = nullptr;
   buffer.clear();
}

void SNCRZ30_Capture::dataReady() {
   if (!video) return;
   buffer += video->readAll();
   const QByteArray picture = takePicture(buffer, maxBufferBytes);
   if (picture.isEmpty()) return;
   const QPixmap decoded = decode(picture);
   if (decoded.isNull()) return;
   image = decoded;
   emit putImage(image);
}

QPixmap SNCRZ30_Capture::decode(const QByteArray &picture) {
   QBuffer bytes;
   bytes.setData(picture);
   bytes.open(QIODevice::ReadOnly);
   QImageReader reader(&bytes);
   // The size comes from the header alone. A camera that sends such
   // pictures sends many: one line says it.
   const QSize size = reader.size();
   if (!pictureSizeAccepted(size)) {
      if (size.isValid() && !reportedLargePicture) {
         std::cerr << "camera: pictures larger than " << maxPictureSide << " x " << maxPictureSide
                   << " pixels are dropped (one was " << size.width() << " x " << size.height() << ")" << std::endl;
         reportedLargePicture = true;
      }
      return {};
   }
   return QPixmap::fromImage(reader.read());
}

void SNCRZ30_Capture::panTilt(int abs_pan, int abs_tilt) {
   const int pan = clampPosition("pan", abs_pan, -1700, 1700);
   const int tilt = clampPosition("tilt", abs_tilt, -725, 425);
   postCommand(absolutePositionBody(cameraPositionUnits(pan), cameraPositionUnits(tilt), pan_speed, tilt_speed),
               true);
}

void SNCRZ30_Capture::home() { postCommand(homeBody); }

void SNCRZ30_Capture::reset() { postCommand(resetBody); }

void SNCRZ30_Capture::autoPanTiltSpeed(bool) {
   // The camera's own form of this request; its reply is not used.
   const QByteArray request = "POST http://" + authority(host, port) + viscaPath + " HTTP/1.1\r\n" +
                              hostHeader(host, port) +
                              "Connection: Keep-Alive\r\nCache-Control: no-cache\r\nContent-Length: " +
                              QByteArray::number(autoSpeedBody.size()) + "\r\n\r\n" + autoSpeedBody + "\r\n";
   post(request, [](const QByteArray &) {}, [] {});
}

QTcpSocket *SNCRZ30_Capture::post(const QByteArray &request, std::function<void(const QByteArray &)> received,
                                  std::function<void()> done) {
   QTcpSocket *socket = connectToCamera(request);
   struct Exchange {
      QByteArray reply;
      bool finished = false;
   };
   auto exchange = std::make_shared<Exchange>();
   auto finish = [this, socket, exchange, done](const char *why) {
      if (exchange->finished) return;
      exchange->finished = true;
      socket->disconnect(this);
      if (why) std::cerr << "camera: " << why << std::endl;
      socket->abort();
      socket->deleteLater();
      done();
   };
   connect(socket, &QTcpSocket::readyRead, this, [socket, exchange, received, finish] {
      const QByteArray bytes = socket->readAll();
      if (exchange->reply.size() + bytes.size() > maxReplyBytes) return finish("a reply too long was abandoned");
      exchange->reply += bytes;
      received(bytes);
      if (replyComplete(exchange->reply)) finish(nullptr);
   });
   // Errors are not reported: without a camera every command would say so.
   connect(socket, &QTcpSocket::disconnected, this, [finish] { finish(nullptr); });
   connect(socket, &QTcpSocket::errorOccurred, this, [finish] { finish(nullptr); });
   // Counted from the start, not from the last byte: a camera that trickles
   // an endless answer is abandoned all the same.
   QTimer::singleShot(commandTimeoutMs, socket,
                      [finish] { finish("no whole reply in time; the command was abandoned"); });
   return socket;
}

void SNCRZ30_Capture::postCommand(const QByteArray &body, bool position) {
   // A camera that comes back gets the present position, not a burst of
   // stale ones.
   if (position) std::erase_if(pendingCommands, [](const Command &waiting) { return waiting.position; });
   pendingCommands.push_back({body, position});
   if (!command) sendNextCommand();
}

void SNCRZ30_Capture::sendNextCommand() {
   if (pendingCommands.empty()) return;
   const QByteArray body = pendingCommands.front().body;
   pendingCommands.pop_front();
   const QByteArray request = "POST " + QByteArray(commandPath) + " HTTP/1.0\r\n" + hostHeader(host, port) +
                              "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\n\r\n" + body;
   command = post(
       request,
       [](const QByteArray &bytes) {
          std::cerr.write(bytes.constData(), bytes.size());
          std::cerr.flush();
       },
       [this] {
          command = nullptr;
          sendNextCommand();
       });
}

}  // namespace NV
