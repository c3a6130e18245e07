/*
 * Keeps the viewer's peers on loopback, builds sources in both their forms and finds what the view
 * drew. useLoopbackCamera writes user settings, so the settings path must be moved to the run's
 * own folder before the call. RecordingServer reads and answers only inside received(), so a test
 * has to keep calling it, or waitFor, for a client to get on.
 */
#ifndef NV_VIEWER_FIXTURE_H
#define NV_VIEWER_FIXTURE_H

// What the viewer's tests share: settings, loopback peers, records.

#include <gtest/gtest.h>

#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <vector>

#include "AudioView.h"
#include "SourceInfo.h"
#include "fake_player.h"
#include "viewer_settings.h"

namespace NV::test {

// Source times count microseconds.
constexpr SourceTime second = 1000000;

// A port on loopback where nothing listens.
inline int closedPort() {
   // The system picks a free port, and the server gives it up when it goes out of scope.
   QTcpServer server;
   EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
   return server.serverPort();
}

inline void useLoopbackCamera(int port) {
   QSettings settings("norvane", "viewer");
   settings.setValue(ViewerSettings::cameraHostKey, "127.0.0.1");
   settings.setValue(ViewerSettings::cameraPortKey, port);
}

// A loopback camera: takes every connection, keeps all bytes sent to it and
// answers each command POST, so that the client sends the next one.
class RecordingServer {
 public:
   QTcpServer server;

   RecordingServer() { EXPECT_TRUE(server.listen(QHostAddress::LocalHost)); }
   int port() const { return server.serverPort(); }
   // Returns everything read since the start, from all connections, and not just what is new.
   QByteArray received() {
      while (server.hasPendingConnections()) peers.push_back({server.nextPendingConnection(), {}});
      for (Peer &peer : peers) {
         const QByteArray bytes = peer.socket->readAll();
         all += bytes;
         peer.pending += bytes;
         answerPosts(peer);
      }
      return all;
   }
   bool waitFor(const QByteArray &text, int ms = 5000) {
      return QTest::qWaitFor([&] { return received().contains(text); }, ms);
   }

 private:
   // The socket belongs to the server that made it. Unanswered bytes are kept per connection, so
   // that requests of two clients cannot mix.
   struct Peer {
      QTcpSocket *socket;
      QByteArray pending;
   };

   void answerPosts(Peer &peer) {
      // One read may bring several requests, or part of one; the loop answers the whole ones and
      // leaves the rest pending.
      while (true) {
         const qsizetype end = peer.pending.indexOf("\r\n\r\n");
         if (end < 0 || !peer.pending.startsWith("POST")) return;
         const QByteArray headers = peer.pending.left(end).toLower();
         const qsizetype field = headers.indexOf("content-length:");
         // 15 is the length of "content-length:". The number ends at the carriage return, and a
         // request without the field has no body.
         const qsizetype length = field < 0 ? 0 : headers.mid(field + 15).split('\r').front().trimmed().toLongLong();
         // The 4 counts the blank line that ends the headers; an unfinished body waits for the
         // next read.
         if (peer.pending.size() < end + 4 + length) return;
         peer.pending.remove(0, end + 4 + length);
         peer.socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
      }
   }

   std::vector<Peer> peers;
   QByteArray all;
};

inline SourceInfo record(int id, float x, float y, float z, float strength = 0.5f) {
   SourceInfo r;
   r.source_id = id, r.x = x, r.y = y, r.z = z, r.strength = strength;
   return r;
}

inline AudioSource source(int id, float theta = 0.0f, int port = 0) {
   AudioSource s;
   s.id = id, s.theta = theta, s.port = port;
   return s;
}

inline int dotCount(const AudioView &view) {
   int dots = 0;
   for (QGraphicsItem *item : view.scene()->items())
      if (dynamic_cast<QGraphicsEllipseItem *>(item)) dots++;
   return dots;
}

inline std::vector<RecogTextItem *> recognised(const AudioView &view) {
   std::vector<RecogTextItem *> found;
   for (QGraphicsItem *item : view.scene()->items())
      if (auto *text = dynamic_cast<RecogTextItem *>(item)) found.push_back(text);
   return found;
}

}  // namespace NV::test

#endif
