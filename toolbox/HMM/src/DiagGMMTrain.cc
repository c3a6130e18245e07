#include <string>
#include <vector>

#include "BufferedNode.h"
#include "DiagGMM.h"
#include "Vector.h"

namespace NV {

// Trains a packed mixture of 2^SPLIT_LEVELS components on a list of frames.
class DiagGMMTrain : public BufferedNode {
   int outputID;
   int framesID;
   int levels;

 public:
   // 2^30 components is as far as the count can go in an int.
   static constexpr int maxLevels = 30;

   DiagGMMTrain(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      outputID = addOutput("OUTPUT");
      framesID = addInput("FRAMES");
      levels = dereference_cast<int>(parameters.get("SPLIT_LEVELS"));
      construct_assert(levels >= 0 && levels <= maxLevels,
                       "SPLIT_LEVELS is " + std::to_string(levels) + ", outside 0 to " + std::to_string(maxLevels),
                       __FILE__, __LINE__);
   }

   void calculate(int, int count, Buffer &out) override {
      ObjectRef framesValue = getInput(framesID, count);
      const Vector<ObjectRef> &list = object_cast<Vector<ObjectRef>>(framesValue);
      rt_assert(!list.empty(), "FRAMES holds no frame", __FILE__, __LINE__);
      const std::size_t dim = object_cast<Vector<float>>(list[0]).size();
      std::vector<float *> frames;
      frames.reserve(list.size());
      for (const ObjectRef &frameValue : list) {
         Vector<float> &frame = object_cast<Vector<float>>(frameValue);
         rt_assert(frame.size() >= dim, "A frame of FRAMES is shorter than the first", __FILE__, __LINE__);
         frames.push_back(frame.data());
      }
      RCPtr<DiagGMM> gmm(new DiagGMM);
      gmm->train(frames, static_cast<int>(dim), 1 << levels, levels);
      out[count] = gmm;
   }
};

static int dummy_initializer_forDiagGMMTrain =
    Node::addFactory("DiagGMMTrain", new NodeFactory<DiagGMMTrain>("DiagGMMTrain")) +
    Node::addXPM("DiagGMMTrain", nullptr);

}  // namespace NV
