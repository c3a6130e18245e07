#include <gtest/gtest.h>

#include <QBuffer>
#include <QGraphicsPixmapItem>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <vector>

#include "SNCRZ30View.h"

using namespace NV;

namespace {

QByteArray jpeg(int width, int height, QColor colour) {
   QImage image(width, height, QImage::Format_RGB32);
   image.fill(colour);
   QByteArray bytes;
   QBuffer out(&bytes);
   out.open(QIODevice::WriteOnly);
   image.save(&out, "JPEG");
   return bytes;
}

struct CameraRequest {
   QByteArray method, target, body;
};

// A camera on loopback: answers every POST with a short text and records it,
// and answers the picture request with the head of an endless multipart
// stream, whose parts the test sends one at a time.
class FakeCamera {
 public:
   QTcpServer server;
   std::vector<CameraRequest> requests;
   QTcpSocket *stream = nullptr;

   FakeCamera() {
      EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
      QObject::connect(&server, &QTcpServer::newConnection, [this] {
         while (QTcpSocket *peer = server.nextPendingConnection())
            QObject::connect(peer, &QTcpSocket::readyRead, [this, peer] { serve(peer); });
      });
   }
   int port() const { return server.serverPort(); }

   std::vector<CameraRequest> posts(const QByteArray &target) const {
      std::vector<CameraRequest> found;
      for (const CameraRequest &r : requests)
         if (r.method == "POST" && r.target == target) found.push_back(r);
      return found;
   }
   bool waitForPosts(const QByteArray &target, size_t count) {
      return QTest::qWaitFor([&] { return posts(target).size() >= count; }, 5000);
   }
   void sendPicture(const QByteArray &picture) {
      stream->write("--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(picture.size()) +
                    "\r\n\r\n" + picture + "\r\n");
   }

 private:
   std::map<QTcpSocket *, QByteArray> pending;

   void serve(QTcpSocket *peer) {
      QByteArray &bytes = pending[peer];
      bytes += peer->readAll();
      for (;;) {
         const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
         if (headEnd < 0) return;
         const QList<QByteArray> lines = bytes.left(headEnd).split('\n');
         const QList<QByteArray> requestLine = lines.front().trimmed().split(' ');
         qsizetype length = 0;
         for (const QByteArray &line : lines)
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
         if (bytes.size() < headEnd + 4 + length) return;
         CameraRequest request{requestLine.value(0), requestLine.value(1), bytes.mid(headEnd + 4, length)};
         bytes.remove(0, headEnd + 4 + length);
         requests.push_back(request);
         if (request.method == "GET") {
            stream = peer;
            peer->write("HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=frame\r\n\r\n");
         } else {
            peer->write("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nOK\r\n");
         }
      }
   }
};

const QByteArray picture = jpeg(16, 8, Qt::red);

// Each case: the buffer before the cut, the picture cut from it, the buffer after.
struct CutCase {
   const char *name;
   QByteArray buffer, picture, rest;
};

TEST(CameraStream, CutsOnePictureAndKeepsOnlyWhatMayBelongToTheNext) {
   const QByteArray head = "--frame\r\nContent-Type: image/jpeg\r\n\r\n";
   const QByteArray halfPicture = picture.left(picture.size() / 2);
   const std::vector<CutCase> cases = {
       {"whole picture after a part head", head + picture + "\r\n", picture, "\r\n"},
       {"picture not finished yet", head + halfPicture, "", halfPicture},
       {"two pictures: the second waits", picture + head + picture, picture, head + picture},
       {"no start marker: nothing kept", head + "\xFF\xD9 trailing", "", ""},
       {"start marker split across reads", head + "\xFF", "", "\xFF"},
       {"end marker only after the start", QByteArray("\xFF\xD9\xFF\xD8\x01\xFF\xD9", 7),
        QByteArray("\xFF\xD8\x01\xFF\xD9", 5), ""},
   };
   for (const CutCase &c : cases) {
      QByteArray buffer = c.buffer;
      EXPECT_EQ(takePicture(buffer, SNCRZ30_Capture::maxBufferBytes), c.picture) << c.name;
      EXPECT_EQ(buffer, c.rest) << c.name;
   }
}

TEST(CameraStream, APictureThatNeverEndsIsDroppedAtTheBound) {
   QByteArray buffer = "\xFF\xD8" + QByteArray(100, 'x');
   EXPECT_TRUE(takePicture(buffer, 200).isEmpty());
   EXPECT_EQ(buffer.size(), 102);
   buffer += QByteArray(100, 'x');
   EXPECT_TRUE(takePicture(buffer, 200).isEmpty());
   EXPECT_TRUE(buffer.isEmpty());
   // The stream resumes with the next picture.
   buffer += picture;
   EXPECT_EQ(takePicture(buffer, 200), picture);
}

TEST(CameraCommands, PositionBodiesAreTheCommandBytesAsText) {
   struct Case {
      int pan, tilt;
      QByteArray body;
   };
   const std::vector<Case> cases = {
       {0, 0, "VISCA=810106021814" "00000000" "00000000" "FF"},
       {1000, -100, "VISCA=810106021814" "00050a00" "0f0f0701" "FF"},
       {1700, -725, "VISCA=810106021814" "00090900" "0f0b0e0d" "FF"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(absolutePositionBody(cameraPositionUnits(c.pan), cameraPositionUnits(c.tilt),
                                     SNCRZ30_Capture::pan_speed, SNCRZ30_Capture::tilt_speed),
                c.body)
          << c.pan << "," << c.tilt;
   EXPECT_EQ(cameraPositionUnits(1000), 1440);
   EXPECT_EQ(cameraPositionUnits(-100), -143);
}

class CameraClientTest : public ::testing::Test {
 protected:
   FakeCamera camera;
   std::unique_ptr<SNCRZ30_Capture> client;

   void start() {
      client = std::make_unique<SNCRZ30_Capture>("127.0.0.1", camera.port(), 10);
      ASSERT_TRUE(QTest::qWaitFor([&] { return camera.stream != nullptr; }, 5000));
      ASSERT_TRUE(camera.waitForPosts("/command/ptzf.cgi", 2));
      ASSERT_TRUE(camera.waitForPosts("/command/visca-gen.cgi", 1));
   }
};

TEST_F(CameraClientTest, StartsByResettingHomingAndStoppingTheAutomaticSpeedOnTheCameraItself) {
   start();
   const auto commands = camera.posts("/command/ptzf.cgi");
   EXPECT_EQ(commands[0].body, "VISCA=81010604FF");
   EXPECT_EQ(commands[1].body, "VISCA=81010605FF");
   EXPECT_EQ(camera.posts("/command/visca-gen.cgi")[0].body, "VISCA=8101062403FF");
   const auto gets = std::count_if(camera.requests.begin(), camera.requests.end(),
                                   [](const CameraRequest &r) { return r.method == "GET"; });
   EXPECT_EQ(gets, 1);
   EXPECT_TRUE(std::any_of(camera.requests.begin(), camera.requests.end(),
                           [](const CameraRequest &r) { return r.target == "/image?speed=10"; }));
}

TEST_F(CameraClientTest, GivesEachPictureOfTheStream) {
   start();
   QSignalSpy images(client.get(), &SNCRZ30_Capture::putImage);
   const std::vector<QSize> sizes = {{16, 8}, {32, 16}, {8, 24}};
   for (size_t i = 0; i < sizes.size(); ++i) {
      camera.sendPicture(jpeg(sizes[i].width(), sizes[i].height(), Qt::blue));
      ASSERT_TRUE(QTest::qWaitFor([&] { return images.size() == int(i + 1); }, 5000)) << "picture " << i;
      EXPECT_EQ(images.back().front().value<QPixmap>().size(), sizes[i]);
   }
   EXPECT_EQ(client->lastImage().size(), sizes.back());
}

TEST_F(CameraClientTest, PostsPositionsInOrderAndClampsWithAMessage) {
   start();
   testing::internal::CaptureStderr();
   client->panTilt(0, 0);
   client->panTilt(1000, -100);
   client->panTilt(2000, -800);
   const std::string messages = testing::internal::GetCapturedStderr();
   EXPECT_NE(messages.find("pan position : 2000 out of range\n"), std::string::npos) << messages;
   EXPECT_NE(messages.find("tilt position : -800 out of range\n"), std::string::npos) << messages;
   ASSERT_TRUE(camera.waitForPosts("/command/ptzf.cgi", 5));
   const auto commands = camera.posts("/command/ptzf.cgi");
   EXPECT_EQ(commands[2].body, "VISCA=8101060218140000000000000000FF");
   EXPECT_EQ(commands[3].body, "VISCA=81010602181400050a000f0f0701FF");
   EXPECT_EQ(commands[4].body, "VISCA=810106021814000909000f0b0e0dFF");
}

TEST(CameraView, ShowsThePicturesTurnedOver) {
   FakeCamera camera;
   SNCRZ30View view(nullptr, "127.0.0.1", camera.port());
   EXPECT_EQ(view.pictureItem()->rotation(), 180);
   EXPECT_EQ(view.minimumSize(), QSize(340, 260));
   EXPECT_EQ(view.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
   ASSERT_TRUE(QTest::qWaitFor([&] { return camera.stream != nullptr; }, 5000));
   camera.sendPicture(jpeg(40, 30, Qt::green));
   ASSERT_TRUE(QTest::qWaitFor([&] { return view.pictureItem()->pixmap().size() == QSize(40, 30); }, 5000));
}

}  // namespace
