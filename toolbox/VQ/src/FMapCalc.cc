/*
 * Pipeline node that sends a frame down a regression tree and puts out the output frame kept at
 * the leaf it reaches. The frame and the tree are pulled for the same count, and FeatureMap::calc
 * writes into a newly allocated vector of the tree's output dimension.
 */
#include <algorithm>

#include "BufferedNode.h"
#include "FeatureMap.h"
#include "Vector.h"
#include "node_refusal.h"

namespace NV {

// The output frame of the leaf that each frame falls in.
class FMapCalc : public BufferedNode {
   int inputID;
   int fmapID;
   int outputID;

 public:
   FMapCalc(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      fmapID = addInput("FMAP");
      outputID = addOutput("OUTPUT");
   }

   void calculate(int, int count, Buffer &out) override {
      ObjectRef frameRef = getInput(inputID, count);
      ObjectRef fmapRef = getInput(fmapID, count);
      const FeatureMap &fmap = object_cast<FeatureMap>(fmapRef);
      const Vector<float> &x = object_cast<Vector<float>>(frameRef);
      // The walk reads split elements unchecked, so a shorter frame would be read past its end; a
      // longer one passes and its tail is ignored.
      if (x.size() < static_cast<std::size_t>(std::max(fmap.getInDimension(), 0)))
         refuseFor(*this, "Input frame shorter than the tree's input dimension");
      RCPtr<Vector<float>> output(Vector<float>::alloc(fmap.getOutDimension()));
      fmap.calc(x.data(), output->data());
      out[count] = output;
   }
};

static int dummy_initializer_forFMapCalc =
    Node::addFactory("FMapCalc", new NodeFactory<FMapCalc>("FMapCalc")) + Node::addXPM("FMapCalc", nullptr);

}  // namespace NV
