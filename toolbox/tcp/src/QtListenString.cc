#include <iostream>

#include "tcp_node.h"

namespace NV {

// Listens on HOSTADDRESS:PORT; every frame STRING is the last text received
// (whatever one read of the connection gave) and NEW whether it came in this
// frame.
class QtListenString : public BufferedNode {
   int stringID;
   int newID;
   TcpListener listener;
   std::string last;

 public:
   QtListenString(std::string nodeName, const ParameterSet &params)
       : BufferedNode(std::move(nodeName), params),
         stringID(addOutput("STRING")),
         newID(addOutput("NEW")),
         listener(*this, params, "QtListenString", 0) {}

   void calculate(int, int count, Buffer &) override {
      bool arrived = false;
      if (listener.listening()) {
         listener.acceptNewest();
         if (QTcpSocket *socket = listener.withData(1)) {
            const QByteArray bytes = socket->readAll();
            last.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            std::cout << last << std::endl;
            arrived = true;
         }
      }
      (*outputs[stringID].buffer)[count] = ObjectRef(new String(last));
      (*outputs[newID].buffer)[count] = ObjectRef(NetCType<bool>::alloc(arrived));
   }
};

static int dummy_initializer_forQtListenString =
    Node::addFactory("QtListenString", new NodeFactory<QtListenString>("QtListenString")) +
    Node::addXPM("QtListenString", nullptr);

}  // namespace NV
