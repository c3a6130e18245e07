/*
 * Trains the incoming network in place with TrainingSCG and hands the same object on. SIGMA sets
 * the length of the probe step used to estimate curvature, and LAMBDA is the starting damping.
 */
#include <iostream>

#include "FFNet.h"
#include "Training.h"
#include "trainer_node.h"

namespace NV {

// Trains the network it receives with scaled conjugate gradient and passes it on.
class NNetTrainSCG : public NNetTrainerNode {
   float sigma;
   float lambda;

 public:
   NNetTrainSCG(std::string nodeName, const ParameterSet &params)
       : NNetTrainerNode(std::move(nodeName), params, 2000) {
      sigma = optionalParameter(parameters, "SIGMA", 0.01f);
      lambda = optionalParameter(parameters, "LAMBDA", 1e-4f);
   }

   void calculate(int, int count, Buffer &out) override {
      std::cerr << "getOutput in NNetTrainSCG\n";
      ObjectRef trainIn = getInput(trainInID, count);
      ObjectRef trainOut = getInput(trainOutID, count);
      ObjectRef netValue = getInput(netInputID, count);
      TrainingLists lists = trainingLists(this, netValue, trainIn, trainOut);
      // maxEpoch bounds accepted steps, counted from 1, so a value of 100 allows at most 99 of
      // them. Rejected trials do not count towards it.
      TrainingSCG::train(lists.net, lists.tin, lists.tout, maxEpoch, sigma, lambda);
      out[count] = netValue;
   }
};

static int dummy_initializer_forNNetTrainSCG =
    Node::addFactory("NNetTrainSCG", new NodeFactory<NNetTrainSCG>("NNetTrainSCG")) +
    Node::addXPM("NNetTrainSCG", nullptr);

}  // namespace NV
