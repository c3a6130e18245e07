#include <iostream>

#include "jitter_wire.h"
#include "tcp_node.h"

namespace NV {

// Sends its input matrix to HOSTNAME:PORT every frame; BOOLWRITE says whether
// the whole packet went out.
class QtSendJitterMatrix : public TcpSender<JitterMatrix> {
 protected:
   bool send(const JitterMatrix &m) override {
      if (!client.connected()) return false;
      if (m.getHeader().id != "JMTX") return false;
      if (jitter::writePacket(m, [this](const char *p, std::int64_t n) { return client.write(p, n); }))
         return true;
      std::cout << "WriteJitterMatrix -> ERROR" << std::endl;
      return false;
   }

 public:
   QtSendJitterMatrix(std::string nodeName, const ParameterSet &params)
       : TcpSender(std::move(nodeName), params, "JITTERMATRIX", "QtSendJitterMatrix") {}
};

static int dummy_initializer_forQtSendJitterMatrix =
    Node::addFactory("QtSendJitterMatrix", new NodeFactory<QtSendJitterMatrix>("QtSendJitterMatrix")) +
    Node::addXPM("QtSendJitterMatrix", nullptr);

}  // namespace NV
