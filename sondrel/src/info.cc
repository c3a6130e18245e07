#include <iostream>

#include "BufferedNode.h"
#include "NodeFactory.h"
#include "audio_backend.h"
#include "audio_devices.h"
#include "node_refusal.h"

namespace NV {

// Prints, every frame, the sound system's compiled APIs and its devices, so
// that users find the names and channel counts to give the capture node.
// Outputs true.
class info : public BufferedNode {
   int outputID;

 public:
   info(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      outputID = addOutput("OUTPUT");
   }

   void calculate(int, int count, Buffer &out) override {
      asNodeFailure(*this, [&] {
         const std::unique_ptr<AudioBackend> audio = newAudioBackend();
         writeDeviceListing(std::cout, *audio);
      });
      out[count] = ObjectRef(NetCType<bool>::alloc(true));
   }
};

static int dummy_initializer_forinfo =
    Node::addFactory("info", new NodeFactory<info>("info")) + Node::addXPM("info", nullptr);

}  // namespace NV
