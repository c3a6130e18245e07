#include "SNCRZ30_Capture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <algorithm>
#include <iostream>

namespace NV {

namespace {

const char *const commandPath = "/command/ptzf.cgi";
const char *const viscaPath = "/command/visca-gen.cgi";
const QByteArray homeBody = "VISCA=81010605FF";
const QByteArray resetBody = "VISCA=81010604FF";
const QByteArray autoSpeedBody = "VISCA=8101062403FF";

// A camera that takes a command but never answers must not hold the others.
constexpr int commandTimeoutMs = 5000;

const QByteArrayView startMarker("\xFF\xD8", 2);
const QByteArrayView endMarker("\xFF\xD9", 2);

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

}  // namespace

int cameraPositionUnits(int position) {
   return static_cast<int>((position + 0.5) * 1.44);
}

QByteArray absolutePositionBody(int panUnits, int tiltUnits, int panSpeed, int tiltSpeed) {
   auto byteText = [](int value) { return QByteArray::number(value & 0xFF, 16).rightJustified(2, '0'); };
   return "VISCA=81010602" + byteText(panSpeed) + byteText(tiltSpeed) + nibbleText(panUnits) +
          nibbleText(tiltUnits) + "FF";
}

QByteArray takePicture(QByteArray &buffer, qsizetype limit) {
   const qsizetype start = buffer.indexOf(startMarker);
   if (start < 0) {
      // A lone FF at the end may be the first half of a start marker.
      buffer = buffer.endsWith('\xFF') ? QByteArray(1, '\xFF') : QByteArray();
      return {};
   }
   buffer.remove(0, start);
   const qsizetype end = buffer.indexOf(endMarker, startMarker.size());
   QByteArray picture;
   if (end >= 0) {
      picture = buffer.left(end + endMarker.size());
      buffer.remove(0, picture.size());
   }
   if (buffer.size() > limit) buffer.clear();
   return picture;
}

SNCRZ30_Capture::SNCRZ30_Capture(std::string host, int port, int speed, QObject *parent)
    : QObject(parent), network(new QNetworkAccessManager(this)), host(std::move(host)), port(port), speed(speed) {
   reset();
   home();
   autoPanTiltSpeed(false);
   init();
}

SNCRZ30_Capture::~SNCRZ30_Capture() {
   // Replies end while the manager goes; none of them may call back into a
   // client half destroyed.
   for (QNetworkReply *reply : network->findChildren<QNetworkReply *>()) reply->disconnect(this);
   delete network;
}

QNetworkRequest SNCRZ30_Capture::request(const QString &path) const {
   QUrl url;
   url.setScheme("http");
   url.setHost(QString::fromStdString(host));
   url.setPort(port);
   url.setPath(path);
   return QNetworkRequest(url);
}

void SNCRZ30_Capture::init() {
   if (video) return;
   QNetworkRequest get = request("/image");
   QUrl url = get.url();
   url.setQuery("speed=" + QString::number(speed));
   get.setUrl(url);
   video = network->get(get);
   connect(video, &QNetworkReply::readyRead, this, &SNCRZ30_Capture::dataReady);
   connect(video, &QNetworkReply::finished, this, [this] {
      if (video->error() != QNetworkReply::NoError)
         std::cerr << "camera stream: " << video->errorString().toStdString() << std::endl;
      video->deleteLater();
      video = nullptr;
      buffer.clear();
   });
}

void SNCRZ30_Capture::dataReady() {
   if (!video) return;
   buffer += video->readAll();
   const QByteArray picture = takePicture(buffer, maxBufferBytes);
   if (picture.isEmpty()) return;
   QPixmap decoded;
   if (!decoded.loadFromData(picture)) return;
   image = decoded;
   emit putImage(image);
}

void SNCRZ30_Capture::dataReadyCommands() {
   if (!command) return;
   const QByteArray reply = command->readAll();
   std::cerr.write(reply.constData(), reply.size());
   std::cerr.flush();
}

void SNCRZ30_Capture::panTilt(int abs_pan, int abs_tilt) {
   const int pan = clampPosition("pan", abs_pan, -1700, 1700);
   const int tilt = clampPosition("tilt", abs_tilt, -725, 425);
   postCommand(absolutePositionBody(cameraPositionUnits(pan), cameraPositionUnits(tilt), pan_speed, tilt_speed));
}

void SNCRZ30_Capture::home() { postCommand(homeBody); }

void SNCRZ30_Capture::reset() { postCommand(resetBody); }

void SNCRZ30_Capture::autoPanTiltSpeed(bool) {
   QNetworkRequest post = request(viscaPath);
   post.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
   post.setRawHeader("Connection", "Keep-Alive");
   post.setRawHeader("Cache-Control", "no-cache");
   post.setTransferTimeout(commandTimeoutMs);
   QNetworkReply *reply = network->post(post, autoSpeedBody);
   connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

void SNCRZ30_Capture::postCommand(const QByteArray &body) {
   pendingCommands.push_back(body);
   if (!command) sendNextCommand();
}

void SNCRZ30_Capture::sendNextCommand() {
   if (pendingCommands.empty()) return;
   QNetworkRequest post = request(commandPath);
   post.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
   post.setTransferTimeout(commandTimeoutMs);
   command = network->post(post, pendingCommands.front());
   pendingCommands.pop_front();
   connect(command, &QNetworkReply::readyRead, this, &SNCRZ30_Capture::dataReadyCommands);
   connect(command, &QNetworkReply::finished, this, [this] {
      dataReadyCommands();
      command->deleteLater();
      command = nullptr;
      sendNextCommand();
   });
}

}  // namespace NV
