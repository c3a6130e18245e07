/*
 * Trains the incoming network in place with delta-bar-delta, using an extra input of weights that
 * enters the gradient and error. The patterns, targets and weights are gathered into parallel
 * lists, and the same network object becomes the output.
 */
#include <iostream>

#include "FFNet.h"
#include "Training.h"
#include "trainer_node.h"

namespace NV {

// Trains the network it receives with weighted delta-bar-delta and passes it on.
class NNetTrainWeightDBD : public NNetTrainerNode {
   int trainWeightID;
   DeltaBarDeltaRates rates;

 public:
   NNetTrainWeightDBD(std::string nodeName, const ParameterSet &params)
       : NNetTrainerNode(std::move(nodeName), params, 2000),
         trainWeightID(addInput("TRAIN_WEIGHT")),
         rates(DeltaBarDeltaRates::read(parameters, {1e-6f, 1.04f, 0.6f})) {}

   void calculate(int, int count, Buffer &out) override {
      std::cerr << "getOutput in NNetTrainWeightDBD\n";
      ObjectRef trainIn = getInput(trainInID, count);
      ObjectRef trainOut = getInput(trainOutID, count);
      ObjectRef trainWeight = getInput(trainWeightID, count);
      ObjectRef netValue = getInput(netInputID, count);
      // The optional last argument makes trainingLists fill tweight as well. The fetched
      // references stay in scope because the lists hold only raw pointers.
      TrainingLists lists = trainingLists(this, netValue, trainIn, trainOut, &trainWeight);
      asNodeFailure(*this, [&] {
         TrainingWeightDeltaBarDelta::train(lists.net, lists.tin, lists.tout, lists.tweight, maxEpoch, rates.learnRate,
                                            rates.increase, rates.decrease);
      });
      out[count] = netValue;
   }
};

static int dummy_initializer_forNNetTrainWeightDBD =
    Node::addFactory("NNetTrainWeightDBD", new NodeFactory<NNetTrainWeightDBD>("NNetTrainWeightDBD")) +
    Node::addXPM("NNetTrainWeightDBD", nullptr);

}  // namespace NV
