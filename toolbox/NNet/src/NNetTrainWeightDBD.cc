#include <iostream>

#include "BufferedNode.h"
#include "FFNet.h"
#include "Training.h"
#include "patterns.h"

namespace NV {

// Trains the network it receives with weighted delta-bar-delta and passes it on.
class NNetTrainWeightDBD : public BufferedNode {
   int outputID;
   int netInputID;
   int trainInID;
   int trainOutID;
   int trainWeightID;
   int maxEpoch;
   float learnRate;
   float increase;
   float decrease;

 public:
   NNetTrainWeightDBD(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      outputID = addOutput("OUTPUT");
      netInputID = addInput("NNET");
      trainInID = addInput("TRAIN_IN");
      trainOutID = addInput("TRAIN_OUT");
      trainWeightID = addInput("TRAIN_WEIGHT");
      maxEpoch = optionalParameter(parameters, "MAX_EPOCH", 2000);
      learnRate = optionalParameter(parameters, "LEARN_RATE", 1e-6f);
      increase = optionalParameter(parameters, "INCREASE", 1.04f);
      decrease = optionalParameter(parameters, "DECREASE", 0.6f);
   }

   void calculate(int, int count, Buffer &out) override {
      std::cerr << "getOutput in NNetTrainWeightDBD\n";
      ObjectRef trainIn = getInput(trainInID, count);
      ObjectRef trainOut = getInput(trainOutID, count);
      ObjectRef trainWeight = getInput(trainWeightID, count);
      ObjectRef netValue = getInput(netInputID, count);
      TrainingLists lists = trainingLists(this, netValue, trainIn, trainOut, &trainWeight);
      TrainingWeightDeltaBarDelta::train(lists.net, lists.tin, lists.tout, lists.tweight, maxEpoch, learnRate,
                                         increase, decrease);
      out[count] = netValue;
   }
};

static int dummy_initializer_forNNetTrainWeightDBD =
    Node::addFactory("NNetTrainWeightDBD", new NodeFactory<NNetTrainWeightDBD>("NNetTrainWeightDBD")) +
    Node::addXPM("NNetTrainWeightDBD", nullptr);

}  // namespace NV
