#include <algorithm>
#include <iostream>

#include "UserException.h"
#include "jitter_wire.h"
#include "tcp_node.h"

namespace NV {

// Listens on HOSTADDRESS:PORT and outputs, every frame, the last matrix
// received: an empty one before the first and after a packet that stalled.
class QtListenJitterMatrix : public BufferedNode {
   int outputID;
   TcpListener listener;
   JitterMatrix held;

   // Reads one packet, blocking up to 100 ms between arrivals; a stop request
   // leaves it unread, since a peer that keeps trickling would hold the
   // frame for as long as it likes.
   void readPacket(QTcpSocket &socket) {
      jitter::PacketReader reader;
      while (true) {
         while (reader.wanted() > 0 && socket.bytesAvailable() > 0) {
            const QByteArray bytes = socket.read(static_cast<qint64>(std::min<std::size_t>(reader.wanted(), 1 << 16)));
            reader.take(bytes.constData(), static_cast<std::size_t>(bytes.size()));
         }
         switch (reader.state()) {
            case jitter::PacketReader::State::complete:
               held = reader.matrix();
               return;
            case jitter::PacketReader::State::refused:
               std::cout << "QtListenJitterMatrix -> unkmowData - Erase buffer" << std::endl;
               socket.readAll();
               return;
            case jitter::PacketReader::State::incomplete: break;
         }
         if (userStopRequest()) return;
         if (!socket.waitForReadyRead(100)) {
            std::cout << "QtListenJitterMatrix -> ERROR : ReadBuffer TimeOut - Erase buffer" << std::endl;
            socket.readAll();
            held = JitterMatrix();
            return;
         }
      }
   }

 public:
   QtListenJitterMatrix(std::string nodeName, const ParameterSet &params)
       : BufferedNode(std::move(nodeName), params),
         outputID(addOutput("JITTERMATRIX")),
         listener(*this, params, "QtListenJitterMatrix", 1000) {}

   void calculate(int, int count, Buffer &out) override {
      if (!listener.listening()) {
         out[count] = ObjectRef(new JitterMatrix());
         return;
      }
      listener.acceptNewest();
      if (QTcpSocket *socket = listener.withData(1)) readPacket(*socket);
      out[count] = ObjectRef(new JitterMatrix(held));
   }
};

static int dummy_initializer_forQtListenJitterMatrix =
    Node::addFactory("QtListenJitterMatrix", new NodeFactory<QtListenJitterMatrix>("QtListenJitterMatrix")) +
    Node::addXPM("QtListenJitterMatrix", nullptr);

}  // namespace NV
