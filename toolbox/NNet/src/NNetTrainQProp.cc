#include <iostream>

#include "FFNet.h"
#include "Training.h"
#include "trainer_node.h"

namespace NV {

// Trains the network it receives with QuickProp and passes it on.
class NNetTrainQProp : public NNetTrainerNode {
   float learnRate;

 public:
   NNetTrainQProp(std::string nodeName, const ParameterSet &params)
       : NNetTrainerNode(std::move(nodeName), params, 2000) {
      learnRate = optionalParameter(parameters, "LEARN_RATE", 1e-6f);
      // Accepted for documents written for the other trainers; QuickProp has no use for them.
      optionalParameter(parameters, "INCREASE", 1.04f);
      optionalParameter(parameters, "DECREASE", 0.6f);
   }

   void calculate(int, int count, Buffer &out) override {
      std::cerr << "getOutput in NNetTrainQProp\n";
      ObjectRef trainIn = getInput(trainInID, count);
      ObjectRef trainOut = getInput(trainOutID, count);
      ObjectRef netValue = getInput(netInputID, count);
      TrainingLists lists = trainingLists(this, netValue, trainIn, trainOut);
      asNodeFailure(*this, [&] { TrainingQProp::train(lists.net, lists.tin, lists.tout, maxEpoch, learnRate); });
      out[count] = netValue;
   }
};

static int dummy_initializer_forNNetTrainQProp =
    Node::addFactory("NNetTrainQProp", new NodeFactory<NNetTrainQProp>("NNetTrainQProp")) +
    Node::addXPM("NNetTrainQProp", nullptr);

}  // namespace NV
