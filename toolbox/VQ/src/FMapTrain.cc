/*
 * Pipeline node that grows a FeatureMap from two lists of frames paired by index. It checks the
 * lists and turns them into plain pointers, then splits a fresh root down to the depth read in the
 * constructor. The leaves are not numbered here, so their cellID stays at -1.
 */
#include "FeatureMap.h"
#include "vq_node.h"

namespace NV {

// Grows a regression tree from paired input and output frames.
class FMapTrain : public BufferedNode {
   int outputID;
   int trainInID;
   int trainOutID;
   int levels;

 public:
   FMapTrain(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      outputID = addOutput("OUTPUT");
      trainInID = addInput("TRAIN_IN");
      trainOutID = addInput("TRAIN_OUT");
      levels = levelsParameter(*this, parameters);
   }

   void calculate(int, int count, Buffer &out) override {
      std::cerr << "getOutput in FMapTrain\n";
      ObjectRef inRef = getInput(trainInID, count);
      ObjectRef outRef = getInput(trainOutID, count);
      std::cerr << "inputs calculated\n";
      const Vector<ObjectRef> &inFrames = object_cast<Vector<ObjectRef>>(inRef);
      const Vector<ObjectRef> &outFrames = object_cast<Vector<ObjectRef>>(outRef);
      std::cerr << "inputs converted\n";
      if (outFrames.size() < inFrames.size()) refuseFor(*this, "TRAIN_OUT holds fewer frames than TRAIN_IN");
      // The first frame of each list sets that side's dimension, which the other frames of the
      // list are then held to.
      const std::size_t inDimension = firstFrameLength(*this, inFrames, "TRAIN_IN holds no frame");
      const std::size_t outDimension = firstFrameLength(*this, outFrames, "TRAIN_OUT holds no frame");
      const std::vector<float *> inData = framePointers(*this, inFrames, inDimension, "TRAIN_IN");
      const std::vector<float *> outData = framePointers(*this, outFrames, outDimension, "TRAIN_OUT");
      // A counted reference holds the root from the start, so the tree is released if growing
      // throws.
      RCPtr<FeatureMap> root(new FeatureMap(static_cast<int>(inDimension), static_cast<int>(outDimension)));
      // Ties are dealt with rand(), so the same frames can give another tree when the generator is
      // in another state.
      root->recursiveSplit(inData, outData, levels);
      out[count] = root;
   }
};

static int dummy_initializer_forFMapTrain =
    Node::addFactory("FMapTrain", new NodeFactory<FMapTrain>("FMapTrain")) + Node::addXPM("FMapTrain", nullptr);

}  // namespace NV
