/*
 * Converts the GMM on INPUT to the packed type that the DiagGMM scoring nodes cast their mixtures
 * to, leaving the work to GMM::createDiagGMM.
 */
#include "BufferedNode.h"
#include "DiagGMM.h"
#include "gmm.h"

namespace NV {

// Packs a mixture into a new DiagGMM at every frame.
class MakeDiagGMM : public BufferedNode {
   int inputID;
   int outputID;

 public:
   MakeDiagGMM(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      outputID = addOutput("OUTPUT");
   }

   void calculate(int, int count, Buffer &out) override {
      // This handle keeps the mixture referenced while gmm, a plain reference into it, is used.
      ObjectRef gmmValue = getInput(inputID, count);
      const GMM &gmm = object_cast<GMM>(gmmValue);
      out[count] = ObjectRef(gmm.createDiagGMM());
   }
};

static int dummy_initializer_forMakeDiagGMM =
    Node::addFactory("MakeDiagGMM", new NodeFactory<MakeDiagGMM>("MakeDiagGMM")) +
    Node::addXPM("MakeDiagGMM", nullptr);

}  // namespace NV
