#include <QHostAddress>
#include <QUdpSocket>
#include <iostream>

#include "BufferedNode.h"
#include "NodeFactory.h"
#include "SourceInfo.h"
#include "Vector.h"
#include "node_parameters.h"
#include "osc_message.h"

namespace NV {

// Sends every tracked source of a frame as one OSC datagram to HOST:PORT and
// outputs the messages sent, one String each. Nothing is connected or
// acknowledged: a failed send is reported and the run goes on.
class UDPOSCOut : public BufferedNode {
   int inputID;
   int outputID;
   QHostAddress address;
   quint16 port;
   QUdpSocket socket;

 public:
   UDPOSCOut(std::string nodeName, const ParameterSet &params)
       : BufferedNode(std::move(nodeName), params), inputID(addInput("INPUT")), outputID(addOutput("OUTPUT")) {
      const std::string host = object_cast<String>(params.get("HOST"));
      // A name would need a lookup on the processing thread; only addresses are taken.
      if (!address.setAddress(QString::fromStdString(host)))
         refuseFor(*this, "HOST is '" + host + "', not a numeric IPv4 or IPv6 address");
      port = static_cast<quint16>(boundedParameter(*this, params, "PORT", 0, 65535));
   }

   void calculate(int, int count, Buffer &out) override {
      const RCPtr<Vector<ObjectRef>> sources = getInput(inputID, count);
      RCPtr<Vector<ObjectRef>> sent(Vector<ObjectRef>::alloc(0));
      for (const ObjectRef &element : *sources) {
         const RCPtr<SourceInfo> source = element;
         const std::string message = oscSourceMessage(*source);
         const qint64 n = socket.writeDatagram(message.data(), static_cast<qint64>(message.size()), address, port);
         if (n < 0) std::cerr << "UdpSocket error send size =" << n << socket.errorString().toStdString() << std::endl;
         sent->push_back(ObjectRef(new String(message)));
      }
      out[count] = sent;
   }
};

static int dummy_initializer_forUDPOSCOut =
    Node::addFactory("UDPOSCOut", new NodeFactory<UDPOSCOut>("UDPOSCOut")) + Node::addXPM("UDPOSCOut", nullptr);

}  // namespace NV
