#include <cmath>
#include <limits>

#include "audio_node.h"

namespace NV {

// Presents its input at the consumer's frame rate: output frame k is input
// frame floor(0.5 + RATIO k). Look-ahead and look-back requests are rescaled
// on their way upstream.
class Sync : public Node {
   int inputID;
   float ratio;

   // Frame numbers and reaches are computed in floating point; one that
   // leaves int is refused rather than converted.
   int asInt(double value, const char *what) {
      if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()))
         refuseFor(*this, std::string(what) + " out of range for RATIO");
      return static_cast<int>(value);
   }

   void requestUpstream(const std::string &key, int frames) {
      NodeInput &in = inputs[inputID];
      if (!in.node) return;
      ParameterSet req;
      req.add(key, ObjectRef(NetCType<int>::alloc(frames)));
      in.node->request(in.outputID, req);
   }

 public:
   Sync(std::string nodeName, const ParameterSet &params) : Node(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      addOutput("OUTPUT");
      ratio = dereference_cast<float>(params.get("RATIO"));
      if (!std::isfinite(ratio)) refuseFor(*this, "RATIO must be finite");
   }

   ObjectRef getOutput(int, int count) override {
      const float t = ratio * static_cast<float>(count);
      const int frame = asInt(std::floor(0.5 + static_cast<double>(t)), "Frame");
      const NodeInput &in = inputs[inputID];
      FrameInProgress pulling(*this, 0, count);
      return in.node->getOutput(in.outputID, frame);
   }

   void request(int output_id, const ParameterSet &req) override {
      // Rescaled, a request may grow on every round of a loop of links.
      RequestDepth nesting(*this);
      for (const char *key : {"LOOKAHEAD", "LOOKBACK"}) {
         if (!req.exist(key)) continue;
         const int frames = dereference_cast<int>(req.get(key));
         requestUpstream(key, asInt(std::trunc(1.0f + ratio * static_cast<float>(frames)), key));
      }
      Node::request(output_id, req);
   }

   void initialize() override {
      Node::initialize();
      requestUpstream("LOOKAHEAD", asInt(std::floor(ratio), "LOOKAHEAD"));
   }
};

static int dummy_initializer_forSync =
    Node::addFactory("Sync", new NodeFactory<Sync>("Sync")) + Node::addXPM("Sync", nullptr);

}  // namespace NV
