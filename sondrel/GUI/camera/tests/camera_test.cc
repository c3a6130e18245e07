/*
 * Runs the camera client against a small HTTP server on loopback, and checks the helpers that cut
 * pictures, end replies and build command bodies directly. The server's threads record each
 * request they parse under a mutex; the test thread polls copies of that record with
 * QTest::qWaitFor, which keeps the Qt event loop turning so that the client can work meanwhile.
 * Pictures go the other way: a GET leaves its socket in an atomic, and the test writes multipart
 * parts to it. Tests therefore wait for the stream before sending pictures, and for a number of
 * posts before reading bodies.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QBuffer>
#include <QGraphicsPixmapItem>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "SNCRZ30View.h"
#include "resident_memory.h"

using namespace NV;

namespace {

// JPEG is lossy, so the tests tell decoded pictures apart by their size and not by their pixels.
QByteArray jpeg(int width, int height, QColor colour) {
   QImage image(width, height, QImage::Format_RGB32);
   image.fill(colour);
   QByteArray bytes;
   QBuffer out(&bytes);
   out.open(QIODevice::WriteOnly);
   image.save(&out, "JPEG");
   return bytes;
}

// The picture with its header's frame size changed, its data left: a
// decoder would build a picture of that size.
QByteArray declaringSize(QByteArray picture, int width, int height) {
   // FF C0 opens a baseline frame header. Two marker bytes, two length bytes and one precision
   // byte precede the height, hence the offset of 5 below.
   const qsizetype frame = picture.indexOf(QByteArrayView("\xFF\xC0", 2));
   EXPECT_GE(frame, 0);
   // Height comes before width, each with its high byte first: 5600 is 0x15E0 and is written as 15
   // E0.
   const char size[4] = {char(height >> 8), char(height & 0xFF), char(width >> 8), char(width & 0xFF)};
   picture.replace(frame + 5, 4, size, 4);
   return picture;
}

struct CameraRequest {
   QByteArray method, target, body;
};

// A camera on loopback, served by a thread per connection with blocking
// sockets, so that it writes as fast as the client reads and its own memory
// stays flat. Polite answers every POST with a short text and the picture
// request with the head of an endless multipart stream whose parts the test
// sends one at a time; the other behaviours are the hostile ones.
class LoopbackCamera {
 public:
   enum class Behaviour {
      Polite,
      HeldReplies,      // answers POSTs only once released
      TrickledReplies,  // answers POSTs with a long body, a byte at a time
      EndlessReplies,   // answers POSTs with a body that never ends
      EndlessPictures,  // streams pictures as fast as they are read
      EndlessHeaders,   // answers everything with a head that never ends
      Silent,           // reads requests and never answers
   };

   explicit LoopbackCamera(Behaviour behaviour = Behaviour::Polite) : behaviour(behaviour) {
      listener = ::socket(AF_INET, SOCK_STREAM, 0);
      // The port stays zero, so the system picks a free one; getsockname reads it back for the
      // client to connect to.
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof address;
      EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), length), 0);
      EXPECT_EQ(::listen(listener, 16), 0);
      ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
      listenPort = ntohs(address.sin_port);
      // Started last, when the socket already listens and the members exist. A client may connect
      // as soon as the constructor returns.
      acceptor = std::thread([this] { accept(); });
   }
   ~LoopbackCamera() {
      // Set before any socket is shut down, so that a thread woken from a blocking call sees it
      // and leaves.
      stopping = true;
      ::shutdown(listener, SHUT_RDWR);
      // Once the acceptor is joined, peers and connections can no longer change and are walked
      // without a lock.
      acceptor.join();
      for (int peer : peers) ::shutdown(peer, SHUT_RDWR);
      for (std::thread &connection : connections) connection.join();
      // Descriptors are closed only after the threads that use them have ended; a number closed
      // earlier could be reused while a thread still reads or writes it.
      for (int peer : peers) ::close(peer);
      ::close(listener);
   }
   int port() const { return listenPort; }
   void release() { released = true; }

   // Answers a copy made under the lock, so a caller can walk it while the connection threads go
   // on recording.
   std::vector<CameraRequest> requests() const {
      std::lock_guard lock(mutex);
      return received;
   }
   // The posts come in the order in which they were recorded, which is what lets the tests address
   // them by index.
   std::vector<CameraRequest> posts(const QByteArray &target) const {
      std::vector<CameraRequest> found;
      for (const CameraRequest &r : requests())
         if (r.method == "POST" && r.target == target) found.push_back(r);
      return found;
   }
   // The record only grows, so the test is for at least count posts; more may have come by the
   // time this returns.
   bool waitForPosts(const QByteArray &target, size_t count, int ms = 5000) {
      return QTest::qWaitFor([&] { return posts(target).size() >= count; }, ms);
   }
   bool waitForStream() {
      return QTest::qWaitFor([&] { return stream >= 0; }, 5000);
   }
   // Needs waitForStream to have succeeded: until then stream is -1 and there is no socket to
   // write to. The write runs on the test's thread, not on the connection's.
   void sendPicture(const QByteArray &picture) { writeAll(stream, part(picture)); }

 private:
   const Behaviour behaviour;
   int listener = -1;
   int listenPort = 0;
   std::atomic<bool> stopping = false, released = false;
   // The socket of the latest GET, or -1 until a stream head has been written.
   std::atomic<int> stream = -1;
   // Guards received, which the connection threads fill and the test thread copies.
   mutable std::mutex mutex;
   std::vector<CameraRequest> received;
   std::vector<int> peers;                // changed by the acceptor only
   std::vector<std::thread> connections;  // likewise
   std::thread acceptor;

   static QByteArray part(const QByteArray &picture) {
      return "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(picture.size()) +
             "\r\n\r\n" + picture + "\r\n";
   }
   // Blocks while the client does not read, which is what paces the endless behaviours. False
   // means that the connection failed or the server is stopping, and it ends the loops that call
   // this.
   bool writeAll(int peer, const QByteArray &bytes) {
      for (qsizetype sent = 0; sent < bytes.size();) {
         // send may take only part of the bytes, so the loop goes on from what was sent.
         // MSG_NOSIGNAL makes a closed connection an error result instead of a SIGPIPE that would
         // end the test process.
         const ssize_t n = ::send(peer, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
         if (n <= 0 || stopping) return false;
         sent += n;
      }
      return true;
   }
   void accept() {
      for (;;) {
         const int peer = ::accept(listener, nullptr, nullptr);
         // A connection accepted while stopping never enters peers, so it is closed here and not
         // by the destructor.
         if (peer < 0 || stopping) {
            if (peer >= 0) ::close(peer);
            return;
         }
         peers.push_back(peer);
         connections.emplace_back([this, peer] { serve(peer); });
      }
   }
   // The next whole request on the connection; false once it closes.
   bool readRequest(int peer, QByteArray &bytes, CameraRequest &request) {
      // The buffer is examined before recv is called: bytes left over from the last request may
      // already hold the next one, and waiting for more could then block for ever.
      for (;;) {
         const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
         if (headEnd >= 0) {
            const QList<QByteArray> lines = bytes.left(headEnd).split('\n');
            const QList<QByteArray> requestLine = lines.front().trimmed().split(' ');
            // Stays 0 without a Content-Length, so a GET is whole at its blank line. The 15 below
            // is the length of "content-length:".
            qsizetype length = 0;
            for (const QByteArray &line : lines)
               if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
            if (bytes.size() >= headEnd + 4 + length) {
               // value gives an empty array when the request line has no second word. The search
               // for the path's slash starts at 7, past the scheme and its two slashes.
               QByteArray target = requestLine.value(1);
               // The absolute form names the camera too.
               if (target.startsWith("http://")) target = target.mid(target.indexOf('/', 7));
               request = {requestLine.value(0), target, bytes.mid(headEnd + 4, length)};
               bytes.remove(0, headEnd + 4 + length);
               std::lock_guard lock(mutex);
               received.push_back(request);
               return true;
            }
         }
         char chunk[4096];
         const ssize_t n = ::recv(peer, chunk, sizeof chunk, 0);
         if (n <= 0 || stopping) return false;
         bytes.append(chunk, n);
      }
   }
   // Runs on the connection's own thread. The first switch takes the behaviours that treat every
   // request alike; after the stream branch, the second one decides how a request other than GET
   // is answered.
   void serve(int peer) {
      QByteArray bytes;
      CameraRequest request;
      while (readRequest(peer, bytes, request)) {
         const bool get = request.method == "GET";
         switch (behaviour) {
            // This continues the while loop: the request is already recorded, and the next is read
            // without an answer.
            case Behaviour::Silent: continue;
            case Behaviour::EndlessHeaders: {
               if (!writeAll(peer, "HTTP/1.1 200 OK\r\n")) return;
               const QByteArray filler = "X-Filler: " + QByteArray(1000, 'h') + "\r\n";
               while (writeAll(peer, filler)) {}
               return;
            }
            default: break;
         }
         if (get) {
            if (!writeAll(peer, "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=frame\r\n\r\n"))
               return;
            // Published only after the head is written, so that a part sent by the test cannot
            // overtake it.
            stream = peer;
            // The thread goes back to reading, which keeps the connection open while the test
            // thread writes parts to it.
            if (behaviour != Behaviour::EndlessPictures) continue;
            // The picture is encoded once and sent 64 parts at a time, so the flood costs the
            // server little work and no growing memory.
            const QByteArray pictures = part(jpeg(16, 8, Qt::red)).repeated(64);
            while (writeAll(peer, pictures)) {}
            return;
         }
         switch (behaviour) {
            // Looks for the release every 10 ms. It ends on stopping too, or the destructor would
            // wait for ever on this thread.
            case Behaviour::HeldReplies:
               while (!released && !stopping) std::this_thread::sleep_for(std::chrono::milliseconds(10));
               break;
            case Behaviour::TrickledReplies:
               // At one byte each 100 ms the announced 100000 bytes would take nearly three hours,
               // so within a test this reply never becomes whole.
               if (!writeAll(peer, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")) return;
               while (writeAll(peer, "x")) std::this_thread::sleep_for(std::chrono::milliseconds(100));
               return;
            case Behaviour::EndlessReplies: {
               // Without a Content-Length the body ends only when the connection closes, so
               // nothing in the head tells the client how much will come.
               if (!writeAll(peer, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n")) return;
               const QByteArray junk(64 * 1024, 'x');
               while (writeAll(peer, junk)) {}
               return;
            }
            default: break;
         }
         if (!writeAll(peer, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nOK\r\n")) return;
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
   // The third column shows what is dropped when: after a cut the tail stays as it came, part head
   // included, whereas a buffer without a start marker shrinks to a lone final FF or to nothing.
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
   // The buffer holds 2 + 100 = 102 bytes at the first call and stays. Another 100 make 202,
   // beyond the limit of 200, and the whole unfinished picture goes.
   QByteArray buffer = "\xFF\xD8" + QByteArray(100, 'x');
   EXPECT_TRUE(takePicture(buffer, 200).isEmpty());
   EXPECT_EQ(buffer.size(), 102);
   buffer += QByteArray(100, 'x');
   EXPECT_TRUE(takePicture(buffer, 200).isEmpty());
   EXPECT_TRUE(buffer.isEmpty());
   // The stream resumes with the next picture.
   buffer += picture;
   // A finished picture is cut out before the remainder is measured, so the picture itself may be
   // longer than 200 bytes.
   EXPECT_EQ(takePicture(buffer, 200), picture);
}

TEST(CameraCommands, AReplyIsCompleteOnceItsAnnouncedBodyIsIn) {
   // The second case has two of four body bytes; the third lacks the blank line, so even a length
   // of 0 does not complete it. A length that is missing, not a number or negative never counts as
   // complete.
   const std::vector<std::pair<QByteArray, bool>> cases = {
       {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nOK\r\n", true},
       {"HTTP/1.1 200 OK\r\ncontent-length:4\r\n\r\nOK", false},
       {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n", false},
       {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true},
       {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil the camera closes", false},
       {"HTTP/1.1 200 OK\r\nContent-Length: lots\r\n\r\nOK", false},
       {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nOK", false},
   };
   for (const auto &[reply, complete] : cases) EXPECT_EQ(replyComplete(reply), complete) << reply.toStdString();
}

TEST(CameraCommands, PositionBodiesAreTheCommandBytesAsText) {
   struct Case {
      int pan, tilt;
      QByteArray body;
   };
   // Each position is sent as four hex digits, one digit to a byte. 1000 becomes 1440, which is
   // 05A0 and goes out as 00 05 0a 00; -100 becomes -143, which is FF71 in 16-bit two's complement
   // and goes out as 0f 0f 07 01.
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
   // A plain factor of 1.44 would give -144 here, so a change of formula or rounding shows up in
   // this line.
   EXPECT_EQ(cameraPositionUnits(-100), -143);
}

class CameraClientTest : public ::testing::Test {
 protected:
   // Declared before the client and so destroyed after it: the client always has a server to talk
   // to while it shuts down.
   LoopbackCamera camera;
   std::unique_ptr<SNCRZ30_Capture> client;

   // Waits until the stream is open and the three start-up commands have arrived, so that a test
   // can number its own posts after them.
   void start() {
      client = std::make_unique<SNCRZ30_Capture>("127.0.0.1", camera.port(), 10);
      ASSERT_TRUE(camera.waitForStream());
      ASSERT_TRUE(camera.waitForPosts("/command/ptzf.cgi", 2));
      ASSERT_TRUE(camera.waitForPosts("/command/visca-gen.cgi", 1));
   }
};

TEST_F(CameraClientTest, StartsByResettingHomingAndStoppingTheAutomaticSpeedOnTheCameraItself) {
   start();
   // Indexing is within bounds because start has waited for two posts here and for one on the
   // other target.
   const auto commands = camera.posts("/command/ptzf.cgi");
   EXPECT_EQ(commands[0].body, "VISCA=81010604FF");
   EXPECT_EQ(commands[1].body, "VISCA=81010605FF");
   EXPECT_EQ(camera.posts("/command/visca-gen.cgi")[0].body, "VISCA=8101062403FF");
   const auto requests = camera.requests();
   const auto gets =
       std::count_if(requests.begin(), requests.end(), [](const CameraRequest &r) { return r.method == "GET"; });
   // The stream is asked for once, and the rate given to the constructor appears in its target.
   EXPECT_EQ(gets, 1);
   EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                           [](const CameraRequest &r) { return r.target == "/image?speed=10"; }));
}

TEST_F(CameraClientTest, GivesEachPictureOfTheStream) {
   start();
   // Connected before the first picture is sent, so that none can arrive unseen.
   QSignalSpy images(client.get(), &SNCRZ30_Capture::putImage);
   const std::vector<QSize> sizes = {{16, 8}, {32, 16}, {8, 24}};
   // Each picture is awaited before the next is sent, and each has a size of its own, so a lost,
   // repeated or swapped picture fails at its index.
   for (size_t i = 0; i < sizes.size(); ++i) {
      camera.sendPicture(jpeg(sizes[i].width(), sizes[i].height(), Qt::blue));
      ASSERT_TRUE(QTest::qWaitFor([&] { return images.size() == int(i + 1); }, 5000)) << "picture " << i;
      EXPECT_EQ(images.back().front().value<QPixmap>().size(), sizes[i]);
   }
   EXPECT_EQ(client->lastImage().size(), sizes.back());
}

TEST(CameraStream, PicturesLargerThanTheBoundOnEitherSideAreRefused) {
   // The bound is inclusive and applies to each side by itself: 4096 x 4096 passes while 4097 x 16
   // does not. A default QSize is -1 x -1, as for a header that could not be read, and is refused.
   const std::vector<std::pair<QSize, bool>> cases = {{{640, 480}, true},     {{4096, 4096}, true},
                                                      {{4097, 16}, false},    {{16, 4097}, false},
                                                      {{5600, 5600}, false},  {QSize(), false}};
   for (const auto &[size, accepted] : cases)
      EXPECT_EQ(pictureSizeAccepted(size), accepted) << size.width() << " x " << size.height();
}

// A picture that declares 5600 x 5600 pixels in a few hundred bytes is
// dropped with one message, and the stream goes on.
TEST_F(CameraClientTest, DropsPicturesThatDeclareAnOversizeFrameUndecoded) {
   start();
   QSignalSpy images(client.get(), &SNCRZ30_Capture::putImage);
   const QByteArray small = jpeg(16, 8, Qt::blue);
   const QByteArray huge = declaringSize(small, 5600, 5600);
   testing::internal::CaptureStderr();
   // Sent twice so that the count of one below also shows that the message is not repeated for
   // each dropped picture.
   camera.sendPicture(huge);
   camera.sendPicture(huge);
   // One picture is cut per arrival: small ones follow until one is shown.
   const bool shown = QTest::qWaitFor([&] {
      // qWaitFor evaluates this again and again, so each round sends another small picture and
      // gives the client another arrival to work on.
      camera.sendPicture(small);
      return !images.isEmpty();
   }, 5000);
   const QString messages = QString::fromStdString(testing::internal::GetCapturedStderr());
   ASSERT_TRUE(shown);
   // The huge picture came first, so if it had been decoded its size would be among these.
   for (const QList<QVariant> &image : images) EXPECT_EQ(image.front().value<QPixmap>().size(), QSize(16, 8));
   EXPECT_EQ(messages.count("pictures larger than 4096 x 4096 pixels are dropped (one was 5600 x 5600)"), 1)
       << messages.toStdString();
}

TEST_F(CameraClientTest, PostsPositionsAndClampsWithAMessage) {
   start();
   struct Case {
      int pan, tilt;
      QByteArray body;
      std::string messages;
   };
   // The last case is clamped to 1700 and -725: its body equals the one expected for those values
   // in the test of position bodies.
   const std::vector<Case> cases = {
       {0, 0, "VISCA=8101060218140000000000000000FF", ""},
       {1000, -100, "VISCA=81010602181400050a000f0f0701FF", ""},
       {2000, -800, "VISCA=810106021814000909000f0b0e0dFF",
        "pan position : 2000 out of range\ntilt position : -800 out of range\n"},
   };
   for (size_t i = 0; i < cases.size(); ++i) {
      testing::internal::CaptureStderr();
      client->panTilt(cases[i].pan, cases[i].tilt);
      // The messages are compared right after the call, so panTilt must print them before it
      // returns and must print nothing for positions in range.
      EXPECT_EQ(testing::internal::GetCapturedStderr(), cases[i].messages);
      // Two start-up posts come first, so case i is post 3 + i and has index 2 + i. Waiting here
      // also keeps the next position from replacing one that has not gone out yet.
      ASSERT_TRUE(camera.waitForPosts("/command/ptzf.cgi", 3 + i));
      EXPECT_EQ(camera.posts("/command/ptzf.cgi")[2 + i].body, cases[i].body);
   }
}

// While the camera has not answered, newer positions replace the waiting
// one: a camera that comes back is sent where the source is now.
TEST(CameraClient, AtMostOnePositionWaitsWhileTheCameraIsBusy) {
   LoopbackCamera camera(LoopbackCamera::Behaviour::HeldReplies);
   SNCRZ30_Capture client("127.0.0.1", camera.port(), 10);
   // From here the first command is with the camera and its reply is held back, so the client is
   // busy when the positions arrive.
   ASSERT_TRUE(camera.waitForPosts("/command/ptzf.cgi", 1));
   // Ten positions from 10 to 100 are offered, and only the last may survive.
   for (int pan = 10; pan <= 100; pan += 10) client.panTilt(pan, 0);
   camera.release();
   ASSERT_TRUE(camera.waitForPosts("/command/ptzf.cgi", 3));
   // Serves as an end mark: had any of the nine replaced positions stayed queued, it would show up
   // among the posts ahead of this one.
   client.panTilt(-50, 0);
   ASSERT_TRUE(camera.waitForPosts("/command/ptzf.cgi", 4));
   std::vector<QByteArray> bodies;
   for (const CameraRequest &r : camera.posts("/command/ptzf.cgi")) bodies.push_back(r.body);
   const std::vector<QByteArray> expected = {
       "VISCA=81010604FF", "VISCA=81010605FF",
       absolutePositionBody(cameraPositionUnits(100), 0, SNCRZ30_Capture::pan_speed, SNCRZ30_Capture::tilt_speed),
       absolutePositionBody(cameraPositionUnits(-50), 0, SNCRZ30_Capture::pan_speed, SNCRZ30_Capture::tilt_speed)};
   EXPECT_EQ(bodies, expected);
}

// The reply never pauses long enough for an idle time-out; the command is
// abandoned all the same and the next one goes out.
TEST(CameraClient, ACommandNotFinishedInTimeIsAbandonedEvenWhileBytesTrickleIn) {
   LoopbackCamera camera(LoopbackCamera::Behaviour::TrickledReplies);
   testing::internal::CaptureStderr();
   SNCRZ30_Capture client("127.0.0.1", camera.port(), 10);
   ASSERT_TRUE(camera.waitForPosts("/command/ptzf.cgi", 1));
   // The first reply cannot finish, so a second post proves that the first command was given up.
   // Four time-outs leave room for a slow machine.
   EXPECT_TRUE(camera.waitForPosts("/command/ptzf.cgi", 2, 4 * SNCRZ30_Capture::commandTimeoutMs));
   testing::internal::GetCapturedStderr();
}

// A camera that floods, or never answers, for a few seconds while the
// viewer keeps sending positions: the client's memory stays near where it
// started (without bounds it grows by hundreds of megabytes a second).
TEST(CameraClient, AHostileCameraDoesNotGrowTheClient) {
   using B = LoopbackCamera::Behaviour;
   const std::vector<std::pair<const char *, B>> cases = {{"endless command replies", B::EndlessReplies},
                                                          {"endless pictures", B::EndlessPictures},
                                                          {"endless headers", B::EndlessHeaders},
                                                          {"no answer at all", B::Silent}};
   // 32 << 10 KiB is 32 MiB.
   constexpr long allowedGrowthKiB = 32L << 10;
   for (const auto &[name, behaviour] : cases) {
      LoopbackCamera camera(behaviour);
      // Taken with the server running but before the client exists. Both share this process, so
      // the server's own use has to stay flat for the difference to tell about the client.
      const long before = NV::test::residentKiB();
      testing::internal::CaptureStderr();
      {
         // The inner block destroys the client before the capture ends, so what it prints while
         // going is swallowed as well.
         SNCRZ30_Capture client("127.0.0.1", camera.port(), 10);
         QSignalSpy images(&client, &SNCRZ30_Capture::putImage);
         // Thirty rounds of 100 ms give about three seconds, and qWait runs the event loop in
         // each, so the client keeps reading and sending.
         for (int tick = 0; tick < 30; ++tick) {
            client.panTilt(tick * 10, 0);
            QTest::qWait(100);
         }
         // Measured while the client is still alive and holds its buffers, and only where the
         // figure can show growth.
         if (NV::test::residentMemoryTellsGrowth)
            EXPECT_LT(NV::test::residentKiB() - before, allowedGrowthKiB) << name;
         // Without this, a client that showed no pictures at all would pass the memory check too.
         if (behaviour == B::EndlessPictures) {
            EXPECT_GT(images.size(), 0) << name;
         }
         // Replies that never end are cut off, so the queue moves on.
         if (behaviour == B::EndlessReplies) {
            // Two start-up commands share this target, so more than three posts means that
            // positions got through as well.
            EXPECT_GT(camera.posts("/command/ptzf.cgi").size(), 3u) << name;
         }
      }
      testing::internal::GetCapturedStderr();
   }
}

TEST(CameraView, ShowsThePicturesTurnedOver) {
   LoopbackCamera camera;
   SNCRZ30View view(nullptr, "127.0.0.1", camera.port());
   EXPECT_EQ(view.pictureItem()->rotation(), 180);
   EXPECT_EQ(view.minimumSize(), QSize(340, 260));
   EXPECT_EQ(view.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
   ASSERT_TRUE(camera.waitForStream());
   camera.sendPicture(jpeg(40, 30, Qt::green));
   // The item is turned, not its pixmap, so the size is still that of the picture sent.
   ASSERT_TRUE(QTest::qWaitFor([&] { return view.pictureItem()->pixmap().size() == QSize(40, 30); }, 5000));
}

}  // namespace
