#include "BufferedNode.h"
#include "NodeFactory.h"
#include "model_frames.h"
#include "gmm.h"

namespace NV {

// Adapts the means of the mixture on "GMM" to the frames, in place: the
// output is the very object received.
class AdaptMAP : public BufferedNode {
   int framesID;
   int gmmID;
   int outputID;

 public:
   AdaptMAP(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      framesID = addInput("FRAMES");
      gmmID = addInput("GMM");
      outputID = addOutput("OUTPUT");
   }

   void calculate(int, int count, Buffer &out) override {
      ObjectRef gmmRef = getInput(gmmID, count);
      GMM &gmm = object_cast<GMM>(gmmRef);
      const std::string fault = gmm.fault();
      if (!fault.empty()) refuseFor(*this, fault);
      ObjectRef listRef = getInput(framesID, count);
      const std::vector<float *> frames = framePointers(*this, object_cast<Vector<ObjectRef>>(listRef), gmm.getDim());
      gmm.adaptMAP(frames, &gmm);
      out[count] = gmmRef;
   }
};

static int dummy_initializer_forAdaptMAP =
    Node::addFactory("AdaptMAP", new NodeFactory<AdaptMAP>("AdaptMAP")) + Node::addXPM("AdaptMAP", nullptr);

}  // namespace NV
