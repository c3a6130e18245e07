/*
 * Provides a dataflow node that writes its input string to a TCP client for each frame and outputs
 * whether that worked. calculate() fetches the frame's string, send() does the writing, and the
 * bool it returns becomes the frame's output.
 */
#include <iostream>

#include "BufferedNode.h"
#include "tcp_node.h"

namespace NV {

// Writes the bytes of its input string to HOSTNAME:PORT every frame, with no
// length and no terminator.
class QtSendString : public BufferedNode {
   int inputID;
   int outputID;
   TcpClient client;

   bool send(const String &text) {
      if (!client.connected()) return false;
      // An empty string counts as sent, but only after the connection check above.
      if (text.empty()) return true;
      const auto n = static_cast<qint64>(text.size());
      // Success means the full byte count was written; a partial write is reported as false.
      if (client.write(text.data(), n, 10) == n) return true;
      std::cout << "QtSendString -> Error to write bytes" << std::endl;
      return false;
   }

 public:
   QtSendString(std::string nodeName, const ParameterSet &params)
       : BufferedNode(std::move(nodeName), params),
         inputID(addInput("STRING")),
         outputID(addOutput("BOOLWRITE")),
         client(*this, params, "QtSendString") {}

   void calculate(int, int count, Buffer &out) override {
      const RCPtr<String> text = getInput(inputID, count);
      out[count] = ObjectRef(NetCType<bool>::alloc(send(*text)));
   }
};

// Initialising this static runs both registrations; the sum merely joins them in one initialiser.
static int dummy_initializer_forQtSendString =
    Node::addFactory("QtSendString", new NodeFactory<QtSendString>("QtSendString")) +
    Node::addXPM("QtSendString", nullptr);

}  // namespace NV
