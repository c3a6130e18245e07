/*
 * Scores frames with the unpacked GMM and keeps a single result as its cache. getOutput computes
 * when the requested count differs from the cached one, so going back to an earlier count costs a
 * new computation.
 */
#include "Node.h"
#include "NodeFactory.h"
#include "model_frames.h"
#include "gmm.h"
#include "net_types.h"

namespace NV {

// Scores each frame against the mixture: the output is minus the best
// Gaussian's distance, so larger is better. Only the latest frame is kept.
class GMMScore : public Node {
   int outputID;
   int gmmID;
   int framesID;
   ObjectRef current;
   int currentCount;

 public:
   GMMScore(std::string nodeName, const ParameterSet &params) : Node(std::move(nodeName), params), currentCount(-1) {
      outputID = addOutput("OUTPUT");
      gmmID = addInput("GMM");
      framesID = addInput("FRAMES");
   }

   void initialize() override {
      // -1 marks the cache as empty, so a result from before the restart is not served for the
      // same count.
      currentCount = -1;
      Node::initialize();
   }

   void reset() override {
      currentCount = -1;
      Node::reset();
   }

   ObjectRef getOutput(int output_id, int count) override {
      if (output_id != outputID) refuseFor(*this, "GMMScore: Unknown output id");
      if (count != currentCount) {
         FrameInProgress computing(*this, outputID, count);
         ObjectRef frameRef = getInput(framesID, count);
         Vector<float> &frame = object_cast<Vector<float>>(frameRef);
         ObjectRef gmmRef = getInput(gmmID, count);
         const GMM &gmm = object_cast<GMM>(gmmRef);
         const std::string fault = gmm.fault();
         if (!fault.empty()) refuseFor(*this, fault);
         checkFrameLength(*this, frame.size(), gmm.getDim());
         const Score s = gmm.score(frame.data());
         // GMM::score yields a distance, where smaller is better; 12.5 becomes -12.5.
         current = ObjectRef(NetCType<float>::alloc(-s.score));
         // Set after current, so a refusal or throw above leaves the count and the value of the
         // previous frame still matching.
         currentCount = count;
      }
      return current;
   }
};

static int dummy_initializer_forGMMScore =
    Node::addFactory("GMMScore", new NodeFactory<GMMScore>("GMMScore")) + Node::addXPM("GMMScore", nullptr);

}  // namespace NV
