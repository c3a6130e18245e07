#include "audio_node.h"
#include "fmath.h"

namespace NV {

// The table-only fast logarithm of every element.
class FLog : public FrameMap {
 protected:
   void apply(std::span<const float> in, std::span<float> out) override {
      fflogv(in.data(), out.data(), static_cast<int>(in.size()));
   }

 public:
   using FrameMap::FrameMap;
};

static int dummy_initializer_forFLog =
    Node::addFactory("FLog", new NodeFactory<FLog>("FLog")) + Node::addXPM("FLog", nullptr);

}  // namespace NV
