#include <algorithm>
#include <array>
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

#include "BufferedNode.h"
#include "Map.h"
#include "NodeFactory.h"
#include "SourceInfo.h"
#include "Vector.h"
#include "node_parameters.h"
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
   static constexpr int staleFrames = 30;
   // Long enough for a server at hand to answer, short against a frame.
   static constexpr std::chrono::milliseconds connectWait{100};

   struct Slot {
      std::unique_ptr<StreamWriter> writer;
      int sourceId = 0;
      // Whether the success of the connection was told.
      bool told = false;
      // Frames dropped since the queue last took one.
      int dropped = 0;
   };

   int sourcesID;
   int positionsID;
   int outSourcesID;
   int outPositionsID;
   std::array<std::string, servers> hosts;
   std::array<int, servers> ports{};
   std::array<Slot, servers> slots;
   std::map<int, int> streams;  // source id -> slot
   std::map<int, int> lastSeen;  // source id -> frame
   std::vector<int> failed;

   bool usable(int i) const {
      return !slots[i].writer && std::find(failed.begin(), failed.end(), i) == failed.end();
   }

   std::string server(int i) const { return hosts[i] + ":" + std::to_string(ports[i]); }

   void stop(int i) {
      streams.erase(slots[i].sourceId);
      slots[i] = Slot();
   }

   void fail(int i) {
      std::cerr << "SaveAudioStream : StreamWriter -> Initialization failed..." << std::endl;
      std::cerr << "SaveAudioStreamTCP : Can't create a stream to server : " << server(i)
                << ". Trying to find another server..." << std::endl;
      stop(i);
      failed.push_back(i);
   }

   // Tells how connections that went on in the background ended; a source
   // whose server failed looks for another one in this frame.
   void settle() {
      for (int i = 0; i < servers; ++i) {
         Slot &s = slots[i];
         if (!s.writer || s.told) continue;
         const StreamWriter::State state = s.writer->state();
         if (state == StreamWriter::State::Failed) fail(i);
         if (state == StreamWriter::State::Connected) tellConnected(i);
      }
   }

   void tellConnected(int i) {
      std::cout << "SaveAudioStreamTCP : Connection successful! Mapped sourceId=" << slots[i].sourceId
                << " with server:" << server(i) << std::endl;
      slots[i].told = true;
   }

   StreamWriter *getStream(int id) {
      if (auto found = streams.find(id); found != streams.end()) return slots[found->second].writer.get();
      for (;;) {
         int i = 0;
         while (i < servers && !usable(i)) ++i;
         if (i == servers) {
            std::cerr << "SaveAudioStreamTCP : All servers are busy." << std::endl;
            return nullptr;
         }
         Slot &s = slots[i];
         s.writer = std::make_unique<StreamWriter>(hosts[i], ports[i]);
         s.sourceId = id;
         streams[id] = i;
         const StreamWriter::State state = s.writer->waitConnected(connectWait);
         if (state == StreamWriter::State::Failed) {
            fail(i);
            continue;
         }
         if (state == StreamWriter::State::Connected) tellConnected(i);
         return s.writer.get();
      }
   }

   void queue(int id, const Vector<float> &frame) {
      StreamWriter *w = getStream(id);
      if (!w) return;
      Slot &s = slots[streams[id]];
      if (!w->push(frame)) {
         if (s.dropped++ == 0)
            std::cerr << "SaveAudioStreamTCP : Server " << server(streams[id])
                      << " does not keep up: dropping frames of sourceId=" << id << std::endl;
      } else if (s.dropped > 0) {
         std::cerr << "SaveAudioStreamTCP : Server " << server(streams[id]) << " takes frames again: "
                   << s.dropped << " frame(s) of sourceId=" << id << " dropped" << std::endl;
         s.dropped = 0;
      }
   }

   ObjectRef namedRecord(const SourceInfo &in) const {
      auto *out = new SourceInfo(in);
      const auto found = streams.find(in.source_id);
      out->has_host = true;
      out->host = found == streams.end() ? "null" : hosts[found->second];
      out->port = found == streams.end() ? 0 : ports[found->second];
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
      for (int i = 0; i < servers; ++i) hosts[i] = object_cast<String>(params.get("HOST" + std::to_string(i)));
      for (int i = 0; i < servers; ++i)
         ports[i] = boundedParameter(*this, params, "PORT" + std::to_string(i), 0, 65535);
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

      settle();
      for (const auto &[id, value] : sources) {
         queue(id, object_cast<Vector<float>>(value));
         lastSeen[id] = count;
      }
      for (auto s = streams.begin(); s != streams.end();) {
         const int id = s->first;
         if (lastSeen[id] + staleFrames >= count) {
            ++s;
            continue;
         }
         lastSeen.erase(id);
         stop(s->second);
         s = streams.begin();
      }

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
