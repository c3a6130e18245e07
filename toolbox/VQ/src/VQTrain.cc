/*
 * Reads MEANS once at construction and returns a new Euclidean KMeans from each training call.
 */
#include "kmeans.h"
#include "vq_node.h"

namespace NV {

// Trains a k-means codebook of MEANS classes (2^MEANS with BINARY).
class VQTrain : public VQTrainNode {
   int nbMeans;

 public:
   VQTrain(std::string nodeName, const ParameterSet &params) : VQTrainNode(std::move(nodeName), params) {
      nbMeans = dereference_cast<int>(parameters.get("MEANS"));
   }

 protected:
   ObjectRef train(const std::vector<float *> &data, int length, bool binary) override {
      checkCodebookSize(*this, "MEANS", nbMeans, binary);
      RCPtr<KMeans> vq(new KMeans(VQ::euclidian));
      // Given frames, binary training doubles a single mean MEANS times, so 4 leads to 16 classes;
      // otherwise means are added one at a time up to 4.
      vq->train(nbMeans, data, length, binary);
      return vq;
   }
};

static int dummy_initializer_forVQTrain =
    Node::addFactory("VQTrain", new NodeFactory<VQTrain>("VQTrain")) + Node::addXPM("VQTrain", nullptr);

}  // namespace NV
