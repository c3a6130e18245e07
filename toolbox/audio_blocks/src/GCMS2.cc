#include "running_mean_node.h"

namespace NV {

// Subtracts the mean of the speech frames so far; frames that are not speech
// do not move it, except frame 0, which always starts it.
class GCMS2 : public RunningMeanNode {
   int speechID;

 protected:
   bool counts(int count) override {
      const bool speech = dereference_cast<bool>(getInput(speechID, count));
      return speech || count == 0;
   }

 public:
   GCMS2(std::string nodeName, const ParameterSet &params) : RunningMeanNode(std::move(nodeName), params) {
      speechID = addInput("IS_SPEECH");
   }
};

static int dummy_initializer_forGCMS2 =
    Node::addFactory("GCMS2", new NodeFactory<GCMS2>("GCMS2")) + Node::addXPM("GCMS2", nullptr);

}  // namespace NV
