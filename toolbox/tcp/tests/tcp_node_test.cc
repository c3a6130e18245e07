#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "JitterMatrix.h"
#include "UserException.h"
#include "loopback_listener.h"
#include "resident_memory.h"
#include "stalled_names.h"
#include "tcp_rig.h"

using namespace NV;
using namespace NV::test;

namespace {

// A matrix of one plane of chars, one dimension as long as its data.
std::string matrixForm(const std::string &hex, double time = 2.5) {
   const std::size_t n = hex.size() / 2;
   std::string form = "<JitterMatrix <id JMTX> <header_size 288> <matrix_id JMTX> <matrix_size 288> <planecount 1> "
                      "<type 0> <dimcount 1> ";
   if (n > 0) form += "<dim " + std::to_string(n) + "> ";
   form += "<dimstride 1> <time " + print(time) + "> ";
   if (n > 0) form += "<data " + hex + "> ";
   return form + ">";
}

// The packet peer.py packs for the same matrix.
std::string packetOf(const std::string &hex, double time = 2.5, int headerSize = 288, const QString &dataSize = "") {
   QStringList fields{QString::number(headerSize), "1", "0", QString::number(hex.size() / 2), "1",
                      QString::number(time), QString::fromStdString(hex)};
   if (!dataSize.isEmpty()) fields << dataSize;
   return packed(fields);
}

std::string hexOf(std::size_t n, unsigned seed) {
   std::string hex;
   for (std::size_t i = 0; i < n; ++i) {
      const unsigned v = (i * 131 + seed * 17) & 0xff;
      hex += "0123456789abcdef"[v >> 4];
      hex += "0123456789abcdef"[v & 15];
   }
   return hex;
}

ParameterSet senderParams(int port) {
   return parameters({{"HOSTNAME", textObject("127.0.0.1")},
                      {"PORT", intObject(port)},
                      {"WAITFORCONNECTED", intObject(2000)}});
}

ParameterSet listenerParams(int port) {
   return parameters({{"HOSTADDRESS", textObject("127.0.0.1")}, {"PORT", intObject(port)}});
}

bool flag(const ObjectRef &o) { return dereference_cast<bool>(o); }

// Sends bytes from a new connection, STEP bytes at a time.
class Sending : public Peer {
 public:
   Sending(int port, const std::string &bytes, int step = 1 << 20, const QString &gap = "0",
           const QString &stall = "0")
       : Peer({"send", QString::number(port), QString::fromStdString(writeScratch("send.bin", bytes)),
               QString::number(step), gap, stall}) {}
};

// The two senders, each with a small value for its input.
struct SenderCase {
   std::string type, input;
   ObjectRef value;
};

std::vector<SenderCase> senderCases() {
   return {{"QtSendString", "STRING", textObject("x")},
           {"QtSendJitterMatrix", "JITTERMATRIX", parse(matrixForm("00"))}};
}

// How long frames took, in ms, with a stop requested stopAfterMs into them.
template <class Frames>
qint64 msWithAStopAfter(int stopAfterMs, Frames &&frames) {
   QElapsedTimer clock;
   clock.start();
   std::thread stop([stopAfterMs] {
      std::this_thread::sleep_for(std::chrono::milliseconds(stopAfterMs));
      userStopRequest() = true;
   });
   frames();
   const qint64 took = clock.elapsed();
   stop.join();
   userStopRequest() = false;
   return took;
}

}  // namespace

// Packets are the layout byte for byte (as peer.py packs it with struct):
// a 0-byte matrix is its 296 header bytes, a 25000-byte one follows them
// with its data.
TEST(TcpMatrixSender, PacketsMatchTheLayoutByteForByte) {
   const std::string big = hexOf(25000, 1);
   const std::string received = scratchFile("received.bin");
   Peer server({"serve", QString::fromStdString(received), "20"});
   const int port = server.port();
   {
      ToolboxRig rig("QtSendJitterMatrix", senderParams(port),
                 {{"JITTERMATRIX", {parse(matrixForm("")), parse(matrixForm(big, -0.125))}}});
      EXPECT_TRUE(flag(rig.out(0)));
      EXPECT_TRUE(flag(rig.out(1)));
   }
   ASSERT_TRUE(server.finish());
   const std::string empty = packetOf("");
   EXPECT_EQ(empty.size(), 296u);
   EXPECT_EQ(fileContents(received), empty + packetOf(big, -0.125));
}

TEST(TcpMatrixSender, NoPeerOrAForeignMessageYieldsFalse) {
   const int port = freePort();
   {
      testing::internal::CaptureStdout();
      ToolboxRig rig("QtSendJitterMatrix", senderParams(port), {{"JITTERMATRIX", {parse(matrixForm("00"))}}});
      EXPECT_FALSE(flag(rig.out(0)));
      EXPECT_FALSE(flag(rig.out(1)));
      const std::string said = testing::internal::GetCapturedStdout();
      EXPECT_EQ(occurrences(said, "QtSendJitterMatrix -> Error of connection : "), 2) << said;
   }
   // A message without the matrix packet id is never written.
   const std::string received = scratchFile("received.bin");
   Peer server({"serve", QString::fromStdString(received), "20"});
   {
      ToolboxRig rig("QtSendJitterMatrix", senderParams(server.port()),
                 {{"JITTERMATRIX", {ObjectRef(new JitterMatrix())}}});
      EXPECT_FALSE(flag(rig.out(0)));
   }
   ASSERT_TRUE(server.finish());
   EXPECT_EQ(fileContents(received), "");
}

TEST(TcpMatrixSender, RefusesAPortOutOfRange) {
   for (const int port : {-1, 65536}) {
      expectRefused([&] { ToolboxRig rig("QtSendJitterMatrix", senderParams(port)); },
                    "PORT is " + std::to_string(port) + ", outside 0 to 65535");
   }
}

// Empty before the first packet, then the last matrix received, whole or
// in single bytes.
TEST(TcpMatrixListener, PeerPacketsBecomeMatrices) {
   const int port = freePort();
   ToolboxRig rig("QtListenJitterMatrix", listenerParams(port));
   EXPECT_EQ(print(rig.out(0)), print(ObjectRef(new JitterMatrix())));
   int frame = 1;
   const struct {
      std::string hex;
      int step;
   } packets[] = {{hexOf(5000, 2), 1 << 20}, {hexOf(40, 3), 1}, {"", 1}, {hexOf(3000, 4), 997}};
   for (const auto &p : packets) {
      Sending peer(port, packetOf(p.hex), p.step, p.step == 1 ? "0.001" : "0");
      const std::string expected = matrixForm(p.hex);
      frame = frameUntil(frame, [&](int c) { return print(rig.out(c)) == expected; });
      ASSERT_GE(frame, 0) << "never received " << expected.substr(0, 200);
      EXPECT_EQ(print(rig.out(frame + 1)), expected);
      EXPECT_TRUE(peer.finish());
      frame += 2;
   }
}

// Each hostile peer leaves the document running, drops its packet with the
// message and the matrix as it was (emptied after a stall); the next good
// packet, from a new connection, is taken.
TEST(TcpMatrixListener, SurvivesHostilePeers) {
   const int port = freePort();
   ToolboxRig rig("QtListenJitterMatrix", listenerParams(port));
   const std::string cap = std::to_string(JitterMatrix::maxDataSize);
   const std::string over = std::to_string(JitterMatrix::maxDataSize + 1);
   const std::string good = packetOf(hexOf(700, 9));
   const struct {
      const char *name;
      std::string bytes;
      bool stall;
   } hostile[] = {
       {"foreign id", "JMTY" + good.substr(4), false},
       {"short matrix header", packetOf("0102", 2.5, 100), false},
       {"negative matrix header", packetOf("0102", 2.5, -288), false},
       {"matrix header over the cap", packetOf("0102", 2.5, JitterMatrix::maxDataSize + 1), false},
       {"negative data size", packetOf("0102", 2.5, 288, "-1"), false},
       {"data size over the cap", packetOf("0102", 2.5, 288, QString::fromStdString(over)), false},
       {"data size at the cap, never sent", packetOf("0102", 2.5, 288, QString::fromStdString(cap)), true},
       {"half a packet", good.substr(0, good.size() / 2), true},
       {"half a header", good.substr(0, 100), true},
   };
   int frame = 0;
   for (std::size_t k = 0; k < std::size(hostile); ++k) {
      const auto &h = hostile[k];
      SCOPED_TRACE(h.name);
      const std::string hex = hexOf(64, static_cast<unsigned>(k));
      {
         Sending before(port, packetOf(hex));
         frame = frameUntil(frame, [&](int c) { return print(rig.out(c)) == matrixForm(hex); });
         ASSERT_GE(frame, 0);
      }
      testing::internal::CaptureStdout();
      {
         Sending peer(port, h.bytes, 1 << 20, "0", h.stall ? "0.4" : "0");
         frameUntil(frame, [&](int c) {
            frame = c;
            rig.out(c);
            return !peer.running();
         });
      }
      for (int i = 0; i < 5; ++i) rig.out(++frame);
      const std::string said = testing::internal::GetCapturedStdout();
      const std::string after = print(rig.out(++frame));
      if (h.stall) {
         EXPECT_EQ(after, print(ObjectRef(new JitterMatrix())));
         EXPECT_NE(said.find("QtListenJitterMatrix -> ERROR : ReadBuffer TimeOut - Erase buffer"), std::string::npos)
             << said;
      } else {
         EXPECT_EQ(after, matrixForm(hex));
         EXPECT_NE(said.find("QtListenJitterMatrix -> unkmowData - Erase buffer"), std::string::npos) << said;
      }
   }
   Sending last(port, good);
   EXPECT_GE(frameUntil(frame, [&](int c) { return print(rig.out(c)) == matrixForm(hexOf(700, 9)); }), 0);
}

// 200 connections at once, each sending junk, then a good packet: the
// A peer that trickles a packet byte by byte holds the frame that reads it,
// but a stop request ends that frame at once.
TEST(TcpMatrixListener, AStopEndsTheReadOfATricklingPacket) {
   const int port = freePort();
   ToolboxRig rig("QtListenJitterMatrix", listenerParams(port));
   // 5296 bytes, one every 10 ms: nearly a minute.
   Sending peer(port, packetOf(hexOf(5000, 5)), 1, "0.01");
   EXPECT_LT(msWithAStopAfter(500, [&] {
                for (int c = 0; !userStopRequest(); ++c) rig.out(c);
             }),
             3000);
}

// listener keeps up with the newest connection and closes the others.
TEST(TcpMatrixListener, SurvivesAFloodOfConnections) {
   const int port = freePort();
   ToolboxRig rig("QtListenJitterMatrix", listenerParams(port));
   Peer flood({"flood", QString::number(port), "200"});
   int frame = frameUntil(0, [&](int c) {
      rig.out(c);
      return !flood.running();
   });
   ASSERT_GE(frame, 0);
   EXPECT_TRUE(flood.finish());
   // All but the newest were closed while the peer held them.
   EXPECT_GE(std::stoi(flood.output()), 199);
   const std::string hex = hexOf(300, 5);
   Sending peer(port, packetOf(hex));
   EXPECT_GE(frameUntil(frame + 1, [&](int c) { return print(rig.out(c)) == matrixForm(hex); }), 0);
}

// Empty with NEW false before any text; then each read's bytes, zero bytes
// kept, NEW true only in the frame they arrived.
TEST(TcpStringListener, TextArrivesWholeWithItsZeroBytes) {
   const int port = freePort();
   ToolboxRig rig("QtListenString", listenerParams(port));
   EXPECT_EQ(object_cast<String>(rig.out(0, 0)), "");
   EXPECT_FALSE(flag(rig.out(0, 1)));
   const std::string text = bytes("ab\0cd\n\0");
   Sending peer(port, text);
   ASSERT_TRUE(peer.finish());
   const int frame = frameUntil(1, [&](int c) { return flag(rig.out(c, 1)); });
   ASSERT_GE(frame, 0);
   EXPECT_EQ(object_cast<String>(rig.out(frame, 0)), text);
   EXPECT_FALSE(flag(rig.out(frame + 1, 1)));
   EXPECT_EQ(object_cast<String>(rig.out(frame + 1, 0)), text);
}

// The bytes of every string, nothing between them; an empty one sends
// nothing and succeeds.
TEST(TcpStringSender, WritesTheBytesOfEveryString) {
   const std::string received = scratchFile("received.bin");
   Peer server({"serve", QString::fromStdString(received), "20"});
   const int port = server.port();
   {
      ToolboxRig rig("QtSendString", senderParams(port),
                 {{"STRING", {textObject("hello"), textObject(bytes("wo\0rld")), textObject("")}}});
      for (int c = 0; c < 3; ++c) EXPECT_TRUE(flag(rig.out(c))) << c;
   }
   ASSERT_TRUE(server.finish());
   EXPECT_EQ(fileContents(received), bytes("hellowo\0rld"));
   testing::internal::CaptureStdout();
   {
      ToolboxRig rig("QtSendString", senderParams(freePort()), {{"STRING", {textObject("x")}}});
      EXPECT_FALSE(flag(rig.out(0)));
   }
   EXPECT_NE(testing::internal::GetCapturedStdout().find("QtSendString -> Error of connection : "),
             std::string::npos);
}

// A peer that takes connections and never reads: each one is dropped once it
// stops keeping up, so what is left unsent stays bounded instead of growing
// by every frame's value (here 64 MiB in all), and no frame waits more than
// milliseconds for it.
TEST(TcpSenders, DropAPeerThatNeverReads) {
   const std::string chunk(64 << 10, 'x');
   const struct {
      const char *type, *input;
      ObjectRef value;
      const char *error;
   } senders[] = {
       {"QtSendString", "STRING", textObject(chunk), "QtSendString -> Error to write bytes"},
       {"QtSendJitterMatrix", "JITTERMATRIX", parse(matrixForm(hexOf(64 << 10, 3))), "WriteJitterMatrix -> ERROR"},
   };
   for (const auto &sender : senders) {
      SCOPED_TRACE(sender.type);
      Peer holder({"hold", "60"});
      const int port = holder.port();
      testing::internal::CaptureStdout();
      ToolboxRig rig(sender.type, senderParams(port), {{sender.input, {sender.value}}});
      const long before = residentKiB();
      QElapsedTimer clock;
      clock.start();
      int refused = 0;
      for (int c = 0; c < 1024; ++c) refused += !flag(rig.out(c));
      EXPECT_LT(clock.elapsed(), 20000);
      if (residentMemoryTellsGrowth) {
         EXPECT_LT(residentKiB() - before, 24 << 10) << "KiB";
      }
      EXPECT_GT(refused, 0);
      EXPECT_NE(testing::internal::GetCapturedStdout().find(sender.error), std::string::npos);
   }
}

// A stop request cuts the wait for a connection short, even one of 20 s to a
// peer whose queue of connections is full; the frame then yields false.
TEST(TcpSenders, AStopEndsTheWaitForAConnection) {
   LoopbackListener listener(0);
   // Never accepted: once these fill the queue, the handshake of any later
   // connection is left unanswered.
   std::vector<int> queued;
   for (int i = 0; i < 4; ++i) {
      queued.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
      ::connect(queued.back(), listener.addressOf(), sizeof listener.address);
   }
   ParameterSet params = senderParams(listener.port);
   params.add("WAITFORCONNECTED", intObject(20000));
   for (const auto &[type, input, value] : senderCases()) {
      SCOPED_TRACE(type);
      testing::internal::CaptureStdout();
      ToolboxRig rig(type, params, {{input, {value}}});
      bool sent = true;
      const qint64 waited = msWithAStopAfter(200, [&] { sent = flag(rig.out(0)); });
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_FALSE(sent);
      EXPECT_GE(waited, 200);
      EXPECT_LT(waited, 15000) << "not cut short";
      EXPECT_NE(out.find(type + " -> Error of connection : "), std::string::npos) << out;
   }
   for (const int fd : queued) ::close(fd);
}

// The real lookup of a name the machine knows (given all the time a busy
// machine may need).
TEST(TcpSenders, ConnectToAHostName) {
   LoopbackListener listener(8);
   ParameterSet params = senderParams(listener.port);
   params.add("HOSTNAME", textObject("localhost"));
   params.add("WAITFORCONNECTED", intObject(30000));
   for (const auto &[type, input, value] : senderCases()) {
      SCOPED_TRACE(type);
      testing::internal::CaptureStdout();
      ToolboxRig rig(type, params, {{input, {value}}});
      const bool sent = flag(rig.out(0));
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_TRUE(sent);
      EXPECT_NE(out.find(type + " -> Connect\n"), std::string::npos) << out;
   }
}

// A name server that never answers holds a frame no longer than
// WAITFORCONNECTED, and one that waits for good until a stop; later frames
// wait for the same lookup instead of starting more, and take its answer
// once it comes. (Standard output is captured: what is checked is checked
// after, where a failure can be seen.)
TEST(TcpSenders, AHostNameLookupEndsWithTheWaitOrAStop) {
   LoopbackListener listener(8);
   ParameterSet params = senderParams(listener.port);
   params.add("HOSTNAME", textObject("stalled.invalid"));
   for (const auto &[type, input, value] : senderCases()) {
      SCOPED_TRACE(type);
      StalledNames names;
      testing::internal::CaptureStdout();
      params.add("WAITFORCONNECTED", intObject(300));
      ToolboxRig bounded(type, params, {{input, {value}}});
      QElapsedTimer clock;
      clock.start();
      const bool sentBeforeAnswers = flag(bounded.out(0)) || flag(bounded.out(1));
      const qint64 timedOut = clock.elapsed();
      // Both frames' lookups, had each its own, would have begun by now.
      while (names.calls() == 0 && clock.elapsed() < 15000)
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const int lookupsOfOne = names.calls();

      params.add("WAITFORCONNECTED", intObject(-1));
      ToolboxRig endless(type, params, {{input, {value}}});
      bool sentBeforeStop = true;
      const qint64 stopped = msWithAStopAfter(200, [&] { sentBeforeStop = flag(endless.out(0)); });

      names.answer();
      int count = 2;
      while (!flag(bounded.out(count)) && count < 20) ++count;
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_FALSE(sentBeforeAnswers);
      EXPECT_GE(timedOut, 600);
      EXPECT_LT(timedOut, 15000);
      EXPECT_EQ(lookupsOfOne, 1);
      EXPECT_FALSE(sentBeforeStop);
      EXPECT_GE(stopped, 200);
      EXPECT_LT(stopped, 15000);
      EXPECT_LT(count, 20) << "never connected once answered";
      EXPECT_NE(out.find(type + " -> Error of connection : the lookup of stalled.invalid did not finish in time\n"),
                std::string::npos)
          << out;
      EXPECT_NE(out.find(type + " -> Error of connection : the lookup of stalled.invalid was broken off by a stop\n"),
                std::string::npos)
          << out;
      EXPECT_NE(out.find(type + " -> Connect\n"), std::string::npos) << out;
   }
}
