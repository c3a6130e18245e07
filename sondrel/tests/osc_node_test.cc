/*
 * Runs the UDPOSCOut node against real sockets on loopback. oscSources and oscTo build its input
 * and parameters, a ToolboxRig runs it, and the datagrams are read by UdpReceiver or by the
 * external oscdump program. The expected bytes come from oscSourceMessage, so these tests cover
 * sending, order and refusals rather than the layout itself.
 */
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QProcess>
#include <QUdpSocket>
#include <string>
#include <vector>

#include "SourceInfo.h"
#include "nvtest.h"
#include "osc_message.h"
#include "plugin.h"

namespace NV {
namespace {

using namespace NV::test;

// Each record is id, x, y, z, strength. The id travels as a float and is cut back to int, which is
// exact for the small ids used here.
ObjectRef oscSources(std::initializer_list<std::array<float, 5>> records) {
   RCPtr<Vector<ObjectRef>> list(Vector<ObjectRef>::alloc(0));
   for (const auto &[id, x, y, z, strength] : records) {
      auto *r = new SourceInfo;
      r->source_id = static_cast<int>(id), r->x = x, r->y = y, r->z = z, r->strength = strength;
      list->push_back(ObjectRef(r));
   }
   return list;
}

ParameterSet oscTo(const std::string &host, int port) {
   return parameters({{"HOST", textObject(host)}, {"PORT", intObject(port)}});
}

// A receiver on loopback, on a port of its own.
struct UdpReceiver {
   QUdpSocket socket;
   // Port 0 lets the system pick a free port, which port() then reports.
   UdpReceiver() { EXPECT_TRUE(socket.bind(QHostAddress::LocalHost, 0)); }
   int port() const { return socket.localPort(); }
   // The next datagram, or "" when none comes within ms.
   std::string next(int ms = 5000) {
      // A datagram already queued is taken without waiting. An empty datagram would look the same
      // as a timeout.
      if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(ms)) return "";
      std::string bytes(static_cast<std::size_t>(socket.pendingDatagramSize()), '\0');
      socket.readDatagram(bytes.data(), static_cast<qint64>(bytes.size()));
      return bytes;
   }
};

TEST(UDPOSCOutNode, SendsOneDatagramPerSourceInInputOrder) {
   UdpReceiver receiver;
   const ObjectRef two = oscSources({{3, 1, 0, 0, 0.5f}, {4, 0, -1, 0, 1}});
   // INPUT holds two frames: the two sources at frame 0, an empty list at frame 1.
   ToolboxRig rig("UDPOSCOut", oscTo("127.0.0.1", receiver.port()), {{"INPUT", {two, oscSources({})}}});
   const auto &sent = object_cast<Vector<ObjectRef>>(rig.out(0));
   const auto &records = object_cast<Vector<ObjectRef>>(two);
   ASSERT_EQ(sent.size(), 2u);
   for (std::size_t k = 0; k < 2; ++k) {
      const std::string message = oscSourceMessage(object_cast<SourceInfo>(records[k]));
      EXPECT_EQ(object_cast<String>(sent[k]), message) << "output " << k;
      EXPECT_EQ(receiver.next(), message) << "datagram " << k;
   }
   // No source: nothing sent, an empty list out.
   EXPECT_TRUE(object_cast<Vector<ObjectRef>>(rig.out(1)).empty());
   // Silence is the expected result, so this wait runs its full length and is kept short.
   EXPECT_EQ(receiver.next(200), "");
}

// An independent OSC reader decodes what the node sends.
TEST(UDPOSCOutNode, OscReaderDecodesTheMessage) {
   int port;
   {
      // The probe only finds a free port; its socket must close at the end of this block so that
      // oscdump can bind the same port.
      UdpReceiver probe;
      port = probe.port();
   }
   QProcess dump;
   dump.start("oscdump", {"-L", QString::number(port)});
   ASSERT_TRUE(dump.waitForStarted());
   ToolboxRig rig("UDPOSCOut", oscTo("127.0.0.1", port), {{"INPUT", {oscSources({{3, 1, 0, 0, 0.5f}})}}});
   // The reader may not listen yet when the first datagrams leave.
   std::string line;
   // Asks for a new frame each round so that the message is sent again, for up to 100 waits of 100
   // ms, about 10 s.
   for (int count = 0; count < 100 && line.empty(); ++count) {
      rig.out(count);
      if (dump.waitForReadyRead(100)) line = dump.readLine().toStdString();
   }
   // The reader keeps listening until it is ended, and it must be gone before its QProcess is
   // destroyed.
   dump.kill();
   dump.waitForFinished();
   EXPECT_NE(line.find(" /sondrel ifffffff 3 1.000000 0.000000 0.000000 0.500000 0.000000 -0.000000 1.000000"),
             std::string::npos)
       << line;
}

// The refusals come while the rig is being built, before any frame is asked for. A host name is
// refused rather than looked up, and a HOST of the wrong type fails as a cast.
TEST(UDPOSCOutNode, RefusesHostsAndPortsItCannotSendTo) {
   expectRefused([] { ToolboxRig("UDPOSCOut", oscTo("localhost", 7000)); },
                 "HOST is 'localhost', not a numeric IPv4 or IPv6 address");
   expectRefused([] { ToolboxRig("UDPOSCOut", oscTo("127.0.0.1", 70000)); }, "PORT is 70000, outside 0 to 65535");
   EXPECT_NE(thrownText([] { ToolboxRig("UDPOSCOut", parameters({{"HOST", intObject(1)}, {"PORT", intObject(1)}})); })
                 .find("Cast error"),
             std::string::npos);
}

}  // namespace
}  // namespace NV
