#include <cmath>
#include <limits>

#include "audio_node.h"
#include "dsp_assembly.h"

namespace NV {

// Delays the sample stream (frames of LENGTH) by DELAY samples, fixed or
// read for every frame from element 0 of the DELAY input. A fixed delay asks
// for the earlier frames it reads; a delay read from the input reaches as far
// as LOOKBACK and LOOKAHEAD say.
class SampleDelay : public FrameNode {
   int length;
   int delay = 0;
   bool fixedDelay;
   int delayID = -1;

   // The delay of frame count from the DELAY input, truncated toward zero;
   // compared as a double so that nothing outside int is converted.
   int delayAt(int count) {
      const InputFrame d(getInput(delayID, count));
      if (d->empty()) refuseFor(*this, "DELAY frame is empty");
      const double value = std::trunc(static_cast<double>((*d)[0]));
      if (!(value >= 0.0 && value <= std::numeric_limits<int>::max()))
         refuseFor(*this, "DELAY must be a number from 0 to the largest int");
      return static_cast<int>(value);
   }

 public:
   SampleDelay(std::string nodeName, const ParameterSet &params)
       : FrameNode(std::move(nodeName), params), length(lengthParameter(*this, params, "LENGTH")) {
      fixedDelay = params.exist("DELAY");
      if (fixedDelay) {
         delay = dereference_cast<int>(params.get("DELAY"));
         if (delay < 0) refuseFor(*this, "DELAY must not be negative");
         // Frame count reads input frames count - q - 1 and count - q: the
         // input keeps them even when a loop of links, or another consumer,
         // has moved it on to later frames. Counts are ints, so no frame lies
         // more than INT_MAX back.
         const int q = delay / length;
         const int reach = q == std::numeric_limits<int>::max() ? q : q + 1;
         requireMemoryFor(*this, reach + 1LL, sizeof(Vector<float>) + sizeof(float) * static_cast<std::size_t>(length),
                          "keeping " + std::to_string(reach + 1LL) + " input frames of LENGTH " +
                              std::to_string(length) + " for DELAY " + std::to_string(delay));
         inputsCache[inputID].lookBack = reach;
      } else {
         delayID = addInput("DELAY");
         // Absent, the node reaches no frame but the current one.
         const auto reach = [&](const std::string &name) {
            return params.exist(name) ? reachParameter(*this, params, name) : 0;
         };
         inputsCache[inputID].lookBack = reach("LOOKBACK");
         inputsCache[inputID].lookAhead = reach("LOOKAHEAD");
      }
   }

   void calculate(int, int count, Buffer &out) override {
      if (!fixedDelay) delay = delayAt(count);
      const int q = delay / length, r = delay - q * length;
      // count - q - 1 cannot overflow: count >= 0 and q >= 0.
      const NeighbourFrame prev =
          count - q - 1 >= 0 ? NeighbourFrame(getInput(inputID, count - q - 1)) : NeighbourFrame();
      const NeighbourFrame cur = count - q >= 0 ? NeighbourFrame(getInput(inputID, count - q)) : NeighbourFrame();
      RCPtr<Vector<float>> y = newFrame(static_cast<std::size_t>(length));
      asNodeFailure(*this, [&] {
         dsp::delayFrame(count - q - 1 >= 0 ? dsp::Neighbour(*prev) : std::nullopt,
                         count - q >= 0 ? dsp::Neighbour(*cur) : std::nullopt, static_cast<std::size_t>(r), *y);
      });
      out[count] = y;
   }
};

static int dummy_initializer_forSampleDelay =
    Node::addFactory("SampleDelay", new NodeFactory<SampleDelay>("SampleDelay")) + Node::addXPM("SampleDelay", nullptr);

}  // namespace NV
