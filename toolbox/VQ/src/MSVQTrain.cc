/*
 * Parses the list of stage sizes once, at construction, and builds a new MSVQ from it on each
 * training call. The sizes are checked before training starts, one by one and by their product,
 * because the quantiser packs the choices of its stages into a single int.
 */
#include <climits>
#include <sstream>

#include "ObjectParser.h"
#include "msvq.h"
#include "vq_node.h"

namespace NV {

// Trains a multi-stage quantiser with one codebook per entry of STAGES, a
// list such as "<Vector 16 16 16>".
class MSVQTrain : public VQTrainNode {
   std::vector<int> stagesSizes;

 public:
   MSVQTrain(std::string nodeName, const ParameterSet &params) : VQTrainNode(std::move(nodeName), params) {
      try {
         std::istringstream text(object_cast<String>(parameters.get("STAGES")));
         text >> stagesSizes;
         // Thrown inside the try so that a malformed list is reported through the same chained
         // node error as a failed lookup.
         if (text.fail()) throw new ParsingException("STAGES is not a list of stage sizes such as <Vector 16 16>");
      } catch (BaseException *e) {
         throw chainNodeError(e, nullptr, "Exception caught in MSVQTrain constructor", __FILE__, __LINE__);
      }
   }

 protected:
   ObjectRef train(const std::vector<float *> &data, int length, bool binary) override {
      long long classes = 1;
      for (int size : stagesSizes) {
         checkCodebookSize(*this, "A stage size", size, binary);
         // With binary a size is an exponent: <Vector 3 4> gives 8 * 16 = 128 classes, and 3 * 4 =
         // 12 without it.
         classes *= binary ? (1LL << std::max(size, 0)) : std::max(size, 1);
         if (classes > INT_MAX) refuseFor(*this, "STAGES give too many classes");
      }
      RCPtr<MSVQ> msvq(new MSVQ(stagesSizes, VQ::euclidian));
      msvq->train(data, length, binary);
      return msvq;
   }
};

static int dummy_initializer_forMSVQTrain =
    Node::addFactory("MSVQTrain", new NodeFactory<MSVQTrain>("MSVQTrain")) + Node::addXPM("MSVQTrain", nullptr);

}  // namespace NV
