/*
 * Scores one frame from INPUT against one packed mixture from GMM for each count, and stores the
 * result as a float object. The node only fetches and casts; checkedScore does the scoring.
 */
#include "BufferedNode.h"
#include "Vector.h"
#include "diag_scoring.h"
#include "net_types.h"

namespace NV {

// The log density of a frame under a packed mixture: larger fits better.
class DiagGMMScore : public BufferedNode {
   int inputID;
   int gmmID;
   int outputID;

 public:
   DiagGMMScore(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      gmmID = addInput("GMM");
      outputID = addOutput("OUTPUT");
   }

   void calculate(int, int count, Buffer &out) override {
      // The handles stay in scope until the score is stored, because gmm and frame are plain
      // references into the objects they hold.
      ObjectRef frameValue = getInput(inputID, count);
      ObjectRef gmmValue = getInput(gmmID, count);
      const DiagGMM &gmm = object_cast<DiagGMM>(gmmValue);
      const Vector<float> &frame = object_cast<Vector<float>>(frameValue);
      out[count] = ObjectRef(NetCType<float>::alloc(checkedScore(*this, gmm, frame)));
   }
};

static int dummy_initializer_forDiagGMMScore =
    Node::addFactory("DiagGMMScore", new NodeFactory<DiagGMMScore>("DiagGMMScore")) +
    Node::addXPM("DiagGMMScore", nullptr);

}  // namespace NV
