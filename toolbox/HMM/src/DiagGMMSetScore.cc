#include "BufferedNode.h"
#include "Vector.h"
#include "diag_scoring.h"

namespace NV {

// The score of a frame under each packed mixture of a list, in list order.
class DiagGMMSetScore : public BufferedNode {
   int inputID;
   int gmmID;
   int outputID;

 public:
   DiagGMMSetScore(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      gmmID = addInput("GMM");
      outputID = addOutput("OUTPUT");
   }

   void calculate(int, int count, Buffer &out) override {
      ObjectRef frameValue = getInput(inputID, count);
      ObjectRef listValue = getInput(gmmID, count);
      const Vector<ObjectRef> &gmms = object_cast<Vector<ObjectRef>>(listValue);
      const Vector<float> &frame = object_cast<Vector<float>>(frameValue);
      // Stored only when every score is in: a failed frame leaves no
      // half-filled vector behind for a later read.
      RCPtr<Vector<float>> scores(Vector<float>::alloc(gmms.size()));
      for (std::size_t i = 0; i < gmms.size(); i++)
         (*scores)[i] = checkedScore(*this, object_cast<DiagGMM>(gmms[i]), frame);
      out[count] = scores;
   }
};

static int dummy_initializer_forDiagGMMSetScore =
    Node::addFactory("DiagGMMSetScore", new NodeFactory<DiagGMMSetScore>("DiagGMMSetScore")) +
    Node::addXPM("DiagGMMSetScore", nullptr);

}  // namespace NV
