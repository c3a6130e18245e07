#include <algorithm>

#include "audio_node.h"

namespace NV {

// The elements of a frame in increasing order.
class Sort : public FrameMap {
 protected:
   void apply(std::span<const float> in, std::span<float> out) override {
      std::copy(in.begin(), in.end(), out.begin());
      std::sort(out.begin(), out.end());
   }

 public:
   using FrameMap::FrameMap;
};

static int dummy_initializer_forSort =
    Node::addFactory("Sort", new NodeFactory<Sort>("Sort")) + Node::addXPM("Sort", nullptr);

}  // namespace NV
