/*
 * Pipeline node that builds a CodebookMap from a quantiser and two lists of frames paired by
 * index. It checks the quantiser and the list sizes first and then passes plain pointers on,
 * because the map's constructor indexes the frames without checks of its own.
 */
#include "CodebookMap.h"
#include "vq_node.h"

namespace NV {

// Builds a codebook map from a quantiser and paired training frames.
class CMTrain : public BufferedNode {
   int outputID;
   int vqID;
   int trainInID;
   int trainOutID;

 public:
   CMTrain(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      outputID = addOutput("OUTPUT");
      vqID = addInput("VQ");
      trainInID = addInput("TRAIN_IN");
      trainOutID = addInput("TRAIN_OUT");
   }

   void calculate(int, int count, Buffer &out) override {
      // These references keep the frame lists alive while the raw pointers taken from them are in
      // use.
      ObjectRef inRef = getInput(trainInID, count);
      ObjectRef outRef = getInput(trainOutID, count);
      ObjectRef vqRef = getInput(vqID, count);
      const Vector<ObjectRef> &inFrames = object_cast<Vector<ObjectRef>>(inRef);
      const Vector<ObjectRef> &outFrames = object_cast<Vector<ObjectRef>>(outRef);
      RCPtr<VQ> vq = vqRef;
      const std::string fault = vq->fault();
      if (!fault.empty()) refuseFor(*this, fault);
      // Surplus output frames are accepted: with 10 inputs and 12 outputs the map uses outputs 0
      // to 9.
      if (outFrames.size() < inFrames.size()) refuseFor(*this, "TRAIN_OUT holds fewer frames than TRAIN_IN");
      // The first output frame sets the length of the map's vectors, and the other output frames
      // are then held to it.
      const std::size_t outLength = firstFrameLength(*this, outFrames, "TRAIN_OUT holds no frame");
      const std::vector<float *> inData =
          framePointers(*this, inFrames, static_cast<std::size_t>(std::max(vq->getLength(), 0)), "TRAIN_IN");
      const std::vector<float *> outData = framePointers(*this, outFrames, outLength, "TRAIN_OUT");
      // The map copies sums out of the frames and keeps no pointer to them; it shares only the
      // quantiser.
      out[count] = ObjectRef(new CodebookMap(vq, inData, outData, static_cast<int>(outLength)));
   }
};

static int dummy_initializer_forCMTrain =
    Node::addFactory("CMTrain", new NodeFactory<CMTrain>("CMTrain")) + Node::addXPM("CMTrain", nullptr);

}  // namespace NV
