#ifndef NV_SNCRZ30_CAPTURE_H
#define NV_SNCRZ30_CAPTURE_H

#include <QByteArray>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <deque>
#include <functional>
#include <string>

#include "picture_stream.h"

class QTcpSocket;

namespace NV {

// A position in tenths of degrees, as the viewer gives it, in the camera's
// own units.
int cameraPositionUnits(int position);

// The absolute-position command (81 01 06 02, the two speeds, four pan and
// four tilt nibbles, FF) as the hexadecimal text the camera's CGI page takes,
// "VISCA=" in front. Positions are in camera units; negative ones are sent in
// 16-bit two's complement.
QByteArray absolutePositionBody(int panUnits, int tiltUnits, int panSpeed, int tiltSpeed);

// The largest picture the client decodes, in pixels on each side: beyond
// any network camera's, and decoding one takes a fraction of a second.
constexpr int maxPictureSide = 4096;

// Whether a picture of this size, as its header declares it, may be decoded.
bool pictureSizeAccepted(QSize size);

// Client of a pan/tilt network camera: reads its motion-JPEG stream over
// HTTP, hands on each picture, and posts pan/tilt commands to its CGI pages.
// Commands reach the camera in the order given: each is sent once the camera
// has answered the one before, or has failed to within the time-out. While
// the camera is busy at most one position waits: a newer one replaces it.
// What the camera sends is read or dropped within bounds, so a camera that
// misbehaves costs neither memory nor a stuck command queue, and a picture
// that declares itself larger than maxPictureSide is dropped undecoded.
class SNCRZ30_Capture : public QObject {
   Q_OBJECT

 public:
   // Where the viewer looks for the camera when its settings name none.
   static constexpr const char *defaultHost = "192.168.0.100";
   static constexpr int defaultPort = 80;
   // Speeds of the absolute-position command.
   static constexpr int pan_speed = 24;
   static constexpr int tilt_speed = 20;
   // The stream buffer never holds more than this (a picture is far smaller).
   static constexpr qsizetype maxBufferBytes = 2 * 1024 * 1024;
   // How far Qt reads ahead of the client on any one connection.
   static constexpr qint64 readBufferBytes = 256 * 1024;
   // A command reply longer than this is abandoned (the camera's are a few
   // bytes).
   static constexpr qint64 maxReplyBytes = 64 * 1024;
   // A command not finished within this time in all is abandoned.
   static constexpr int commandTimeoutMs = 5000;

   // Resets the camera, sends it home, switches its automatic pan/tilt speed
   // off and starts the stream at `speed` pictures a second.
   SNCRZ30_Capture(std::string host, int port, int speed, QObject *parent = nullptr);
   ~SNCRZ30_Capture() override;

   // Starts the picture stream, unless it runs already.
   void init();
   const QPixmap &lastImage() const { return image; }

 signals:
   void putImage(const QPixmap &image);

 public slots:
   // Stream bytes arrived: cuts at most one picture per call.
   void dataReady();
   // Moves to an absolute position in tenths of degrees; positions out of
   // range are clamped after a message.
   void panTilt(int abs_pan, int abs_tilt);
   void home();
   void reset();
   // The camera takes one command for this; every call sends it.
   void autoPanTiltSpeed(bool enabled);

 private:
   struct Command {
      QByteArray body;
      bool position;
   };

   // A connection to the camera that sends `request` once connected and
   // reads no further ahead than readBufferBytes.
   QTcpSocket *connectToCamera(const QByteArray &request);
   // One POST on a connection of its own: `received` gets the reply's bytes
   // until the reply is complete, outgrows maxReplyBytes, the camera closes
   // or commandTimeoutMs have passed since the start; then `done` is called
   // once.
   QTcpSocket *post(const QByteArray &request, std::function<void(const QByteArray &)> received,
                    std::function<void()> done);
   void postCommand(const QByteArray &body, bool position = false);
   void sendNextCommand();
   void streamEnded();
   // The picture decoded, or a null pixmap for one that does not decode or
   // is refused for its size.
   QPixmap decode(const QByteArray &picture);

   QTcpSocket *video = nullptr;
   QTcpSocket *command = nullptr;  // the command in flight
   std::deque<Command> pendingCommands;
   std::string host;
   int port;
   int speed;
   QPixmap image;
   QByteArray buffer;
   bool reportedLargePicture = false;
};

}  // namespace NV

#endif
