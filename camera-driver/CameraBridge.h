#ifndef NV_CAMERA_BRIDGE_H
#define NV_CAMERA_BRIDGE_H

#include <QMainWindow>
#include <QSerialPort>
#include <QString>
class QTimer;
class Ui_MainWindow;

namespace NV {

// The driver's window: opens the camera's serial port, switches the camera's
// automatic pan/tilt speed off, and once a second sends the camera to its
// watch position and asks where it is. A port that fails (the device hung
// up, say) is reported once and closed; each tick then tries to open it
// again.
class CameraBridge : public QMainWindow {
   Q_OBJECT

 public:
   static constexpr const char *defaultDevice = "/dev/tty.usbserial";
   static constexpr int watchPan = 1400;
   static constexpr int watchTilt = 0;

   explicit CameraBridge(QWidget *parent = nullptr, const QString &device = defaultDevice);
   ~CameraBridge() override;

   bool portOpened() const { return opened; }
   QString text() const;

   void inquiry_pan_tilt();
   void auto_pan_tilt_speed_off();

 public slots:
   void updateTimeout();
   void absolutePanTilt(int pan_position, int tilt_position, int pan_speed = 24, int tilt_speed = 20);
   void bytesSent(qint64 bytes);
   void readyRead();

 private:
   // Opens the port and greets the camera; answers whether it opened.
   bool openPort();
   void portFailed(QSerialPort::SerialPortError error);
   void send(const QByteArray &bytes);

   Ui_MainWindow *ui;
   QSerialPort *port;
   QTimer *timer;
   bool opened = false;
   QString deviceName;
};

}  // namespace NV

#endif
