#include <iostream>
#include <memory>
#include <vector>

#include "BufferedNode.h"
#include "Map.h"
#include "NodeFactory.h"
#include "SourceInfo.h"
#include "Vector.h"
#include "node_parameters.h"
#include "stream_slots.h"
#include "stream_writer.h"

namespace NV {

// Streams the separated audio of each tracked source to a TCP server of its
// own, chosen among four, and outputs the source records naming the server
// that receives each one ("null", 0 when none does). A server whose
// connection fails is never tried again; a source absent for more than 30
// frames frees its server. The document's thread never waits on the network:
// a connection still being made after a short wait goes on in the background,
// and a server that does not keep up loses whole frames, which is reported.
class SaveAudioStreamTCP : public BufferedNode {
   static constexpr int servers = 4;

   int sourcesID;
   int positionsID;
   int outSourcesID;
   int outPositionsID;
   std::unique_ptr<StreamSlots> slots;

   ObjectRef namedRecord(const SourceInfo &in) const {
      auto *out = new SourceInfo(in);
      const StreamSlots::Server *server = slots->serverOf(in.source_id);
      out->has_host = true;
      out->host = server ? server->host : "null";
      out->port = server ? server->port : 0;
      return ObjectRef(out);
   }

 public:
   SaveAudioStreamTCP(std::string nodeName, const ParameterSet &params)
       : BufferedNode(std::move(nodeName), params),
         sourcesID(addInput("SOURCES")),
         positionsID(addInput("SRC_POS")),
         outSourcesID(addOutput("OUTPUT_SOURCES")),
         outPositionsID(addOutput("OUTPUT_SRC_POS")) {
      inOrder = true;
      std::vector<StreamSlots::Server> list(servers);
      for (int i = 0; i < servers; ++i) list[i].host = object_cast<String>(params.get("HOST" + std::to_string(i)));
      for (int i = 0; i < servers; ++i)
         list[i].port = boundedParameter(*this, params, "PORT" + std::to_string(i), 0, 65535);
      slots = std::make_unique<StreamSlots>(
          std::move(list),
          [writers = std::make_shared<StreamWriters>()](const std::string &host, int port) {
             return writers->open(host, port);
          },
          std::cout, std::cerr);
   }

   void calculate(int, int count, Buffer &) override {
      const ObjectRef sourcesValue = getInput(sourcesID, count);
      const auto &sources = object_cast<Map<int, ObjectRef>>(sourcesValue);
      const ObjectRef positionsValue = getInput(positionsID, count);
      const auto &positions = object_cast<Vector<ObjectRef>>(positionsValue);
      // Every value is checked before anything is queued, so a refused frame
      // sends nothing.
      for (const auto &[id, value] : sources) object_cast<Vector<float>>(value);
      for (const ObjectRef &element : positions) object_cast<SourceInfo>(element);

      slots->settle();
      for (const auto &[id, value] : sources) slots->send(id, object_cast<Vector<float>>(value), count);
      slots->closeStale(count);

      RCPtr<Vector<ObjectRef>> named(Vector<ObjectRef>::alloc(0));
      for (const ObjectRef &element : positions) named->push_back(namedRecord(object_cast<SourceInfo>(element)));
      (*outputs[outSourcesID].buffer)[count] = sourcesValue;
      (*outputs[outPositionsID].buffer)[count] = named;
   }
};

static int dummy_initializer_forSaveAudioStreamTCP =
    Node::addFactory("SaveAudioStreamTCP", new NodeFactory<SaveAudioStreamTCP>("SaveAudioStreamTCP")) +
    Node::addXPM("SaveAudioStreamTCP", nullptr);

}  // namespace NV
