#include "CameraBridge.h"

#include <poll.h>

#include <QSerialPort>
#include <QTimer>
#include <iostream>

#include "ui_mainwindow.h"
#include "visca.h"

namespace NV {

namespace {

// Why the device behind an open port can no longer be written, or an empty
// text while it can. Qt's own text for a hang-up names whatever failed last.
QString deviceFailure(const QSerialPort &port) {
   pollfd device{static_cast<int>(port.handle()), POLLOUT, 0};
   if (::poll(&device, 1, 0) < 0) return port.errorString();
   if (device.revents & POLLHUP) return "the device hung up";
   if (device.revents & (POLLERR | POLLNVAL)) return port.errorString();
   return {};
}

}  // namespace

CameraBridge::CameraBridge(QWidget *parent, const QString &device)
    : QMainWindow(parent), ui(new Ui_MainWindow), port(new QSerialPort(this)), timer(new QTimer(this)), deviceName(device) {
   ui->setupUi(this);
   port->setPortName(device);
   port->setBaudRate(QSerialPort::Baud19200);
   port->setDataBits(QSerialPort::Data8);
   port->setParity(QSerialPort::NoParity);
   port->setStopBits(QSerialPort::OneStop);
   port->setFlowControl(QSerialPort::NoFlowControl);
   connect(port, &QSerialPort::bytesWritten, this, &CameraBridge::bytesSent);
   connect(port, &QSerialPort::readyRead, this, &CameraBridge::readyRead);
   connect(port, &QSerialPort::errorOccurred, this, &CameraBridge::portFailed);
   if (!openPort()) {
      // Without the port every command is skipped: say so rather than sit
      // there looking as if the camera were driven.
      const QString message = "Cannot open " + device + ": " + port->errorString();
      ui->textEdit->setText(message);
      std::cerr << message.toStdString() << std::endl;
   }
   connect(timer, &QTimer::timeout, this, &CameraBridge::updateTimeout);
   timer->start(1000);
}

bool CameraBridge::openPort() {
   port->clearError();
   opened = port->open(QIODevice::ReadWrite);
   if (opened) {
      auto_pan_tilt_speed_off();
      ui->textEdit->setText("Open COM success");
   }
   return opened;
}

void CameraBridge::portFailed(QSerialPort::SerialPortError error) {
   if (!opened || error == QSerialPort::NoError) return;
   // Only a device that has hung up or failed closes the port: writing on
   // would fail as fast as it is tried. Until it opens again, nothing is
   // written.
   const QString reason = deviceFailure(*port);
   if (reason.isEmpty()) return;
   const QString message = "Cannot write to " + deviceName + ": " + reason;
   opened = false;
   port->close();
   ui->textEdit->setText(message);
   std::cerr << message.toStdString() << std::endl;
}

CameraBridge::~CameraBridge() {
   std::cerr << "CameraBridge::~CameraBridge()" << std::endl;
   port->close();
   delete ui;
}

QString CameraBridge::text() const { return ui->textEdit->toPlainText(); }

void CameraBridge::send(const QByteArray &bytes) {
   if (opened) port->write(bytes);
}

void CameraBridge::inquiry_pan_tilt() { send(visca::panTiltPositionInquiry()); }

void CameraBridge::auto_pan_tilt_speed_off() { send(visca::autoPanTiltSpeedOff()); }

void CameraBridge::updateTimeout() {
   std::cerr << "void CameraBridge::updateTimeout()" << std::endl;
   if (!opened && !openPort()) return;
   absolutePanTilt(watchPan, watchTilt, visca::maxPanSpeed, visca::maxTiltSpeed);
   inquiry_pan_tilt();
}

void CameraBridge::absolutePanTilt(int pan_position, int tilt_position, int pan_speed, int tilt_speed) {
   if (!opened) return;
   const int pan = visca::panUnits(pan_position);
   const int tilt = visca::tiltUnits(tilt_position);
   std::cerr << "Writing : " << pan << " , " << tilt << std::endl;
   send(visca::absolutePosition(pan, tilt, pan_speed, tilt_speed));
}

void CameraBridge::bytesSent(qint64 bytes) { std::cerr << "CameraBridge::bytesWritten " << bytes << std::endl; }

void CameraBridge::readyRead() {
   std::cerr << "void CameraBridge::readyRead()" << std::endl;
   // The replies are not used; reading them keeps them from piling up.
   port->readAll();
}

}  // namespace NV
