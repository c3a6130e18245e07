/*
 * Fetches NB_GAUSSIANS once at construction and returns a newly trained RBF from each training
 * call.
 */
#include "RBF.h"
#include "vq_node.h"

namespace NV {

// Trains a radial-basis model of NB_GAUSSIANS classes (2^NB_GAUSSIANS with BINARY).
class RBFTrain : public VQTrainNode {
   int nbGaussians;

 public:
   RBFTrain(std::string nodeName, const ParameterSet &params) : VQTrainNode(std::move(nodeName), params) {
      try {
         nbGaussians = dereference_cast<int>(parameters.get("NB_GAUSSIANS"));
      } catch (BaseException *e) {
         // An exception from the lookup is chained into a node error that names this constructor.
         throw chainNodeError(e, nullptr, "Exception caught in RBFTrain constructor", __FILE__, __LINE__);
      }
   }

 protected:
   ObjectRef train(const std::vector<float *> &data, int length, bool binary) override {
      // Runs before training because with binary the value is an exponent: 5 asks for 32 classes,
      // 10 for 1024.
      checkCodebookSize(*this, "NB_GAUSSIANS", nbGaussians, binary);
      RCPtr<RBF> rbf(new RBF(VQ::euclidian));
      rbf->train(nbGaussians, data, length, binary);
      return rbf;
   }
};

static int dummy_initializer_forRBFTrain =
    Node::addFactory("RBFTrain", new NodeFactory<RBFTrain>("RBFTrain")) + Node::addXPM("RBFTrain", nullptr);

}  // namespace NV
