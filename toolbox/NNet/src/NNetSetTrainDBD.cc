#include <iostream>

#include "BufferedNode.h"
#include "NNetSet.h"
#include "patterns.h"

namespace NV {

// Trains every network of the set it receives on its own class's patterns
// and passes the set on.
class NNetSetTrainDBD : public BufferedNode {
   int trainInID;
   int trainOutID;
   int trainIdID;
   int outputID;
   int netInputID;
   int maxEpoch;
   float learnRate;
   float decrease;
   float increase;

 public:
   NNetSetTrainDBD(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      outputID = addOutput("OUTPUT");
      netInputID = addInput("NNET");
      trainInID = addInput("TRAIN_IN");
      trainOutID = addInput("TRAIN_OUT");
      trainIdID = addInput("TRAIN_ID");
      maxEpoch = optionalParameter(parameters, "MAX_EPOCH", 200);
      learnRate = optionalParameter(parameters, "LEARN_RATE", 1e-5f);
      increase = optionalParameter(parameters, "INCREASE", 1.05f);
      decrease = optionalParameter(parameters, "DECREASE", 0.7f);
   }

   void calculate(int, int count, Buffer &out) override {
      std::cerr << "getOutput in NNetSetTrainDBD\n";
      ObjectRef trainIn = getInput(trainInID, count);
      ObjectRef trainOut = getInput(trainOutID, count);
      ObjectRef trainId = getInput(trainIdID, count);
      ObjectRef netValue = getInput(netInputID, count);
      std::cerr << "inputs calculated\n";
      object_cast<Vector<ObjectRef>>(trainIn);
      object_cast<Vector<ObjectRef>>(trainOut);
      object_cast<Vector<ObjectRef>>(trainId);
      std::cerr << "inputs casted\n";
      NNetSet &set = object_cast<NNetSet>(netValue);
      const auto [nIn, nOut] = setPatternLengths(set);
      SetTrainingLists lists = setTrainingLists(this, trainIn, trainOut, trainId, nIn, nOut);
      std::cerr << "vectors filled\n";
      std::cerr << "training...\n";
      set.trainDeltaBar(lists.id, lists.tin, lists.tout, maxEpoch, learnRate, increase, decrease);
      out[count] = netValue;
   }
};

static int dummy_initializer_forNNetSetTrainDBD =
    Node::addFactory("NNetSetTrainDBD", new NodeFactory<NNetSetTrainDBD>("NNetSetTrainDBD")) +
    Node::addXPM("NNetSetTrainDBD", nullptr);

}  // namespace NV
