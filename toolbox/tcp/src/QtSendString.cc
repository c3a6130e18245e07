#include <iostream>

#include "tcp_node.h"

namespace NV {

// Writes the bytes of its input string to HOSTNAME:PORT every frame, with no
// length and no terminator.
class QtSendString : public TcpSender<String> {
 protected:
   bool send(const String &text) override {
      if (!client.connected()) return false;
      if (text.empty()) return true;
      const auto n = static_cast<qint64>(text.size());
      if (client.write(text.data(), n) == n) return true;
      std::cout << "QtSendString -> Error to write bytes" << std::endl;
      return false;
   }

 public:
   QtSendString(std::string nodeName, const ParameterSet &params)
       : TcpSender(std::move(nodeName), params, "STRING", "QtSendString") {}
};

static int dummy_initializer_forQtSendString =
    Node::addFactory("QtSendString", new NodeFactory<QtSendString>("QtSendString")) +
    Node::addXPM("QtSendString", nullptr);

}  // namespace NV
