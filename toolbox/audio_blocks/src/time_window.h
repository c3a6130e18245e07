#ifndef NV_TIME_WINDOW_H
#define NV_TIME_WINDOW_H

#include <span>
#include <vector>

#include "audio_node.h"

namespace NV {

// A node summarising, at every frame, the LOOKBACK frames before it, the
// frame itself and the LOOKAHEAD frames after it.
class TimeWindowNode : public FrameNode {
 protected:
   int lookAhead;
   int lookBack;

   void keepWindow() {
      inputsCache[inputID].lookAhead = lookAhead;
      inputsCache[inputID].lookBack = lookBack;
   }

   int windowSize() const { return lookAhead + lookBack + 1; }

   // The frames of the window from first to count + LOOKAHEAD, held while
   // they are read. With convert, a value that is no float vector goes
   // through the conversion table instead of being refused at once.
   class Frames {
      std::vector<ObjectRef> held;
      std::vector<std::span<const float>> views;

    public:
      Frames(TimeWindowNode &node, int first, int count, bool convert = false) {
         for (int f = first; f <= count + node.lookAhead; ++f) {
            ObjectRef value = node.getInput(node.inputID, f);
            if (convert) value = RCPtr<Vector<float>>(value);
            held.push_back(value);
            views.push_back(object_cast<Vector<float>>(held.back()));
         }
      }
      std::span<const std::span<const float>> operator*() const { return views; }
   };

 public:
   using FrameNode::FrameNode;
};

}  // namespace NV

#endif
