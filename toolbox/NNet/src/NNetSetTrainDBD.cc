/*
 * Gathers patterns, targets and ids for a frame, then trains each network of the incoming set on
 * the patterns carrying its id. Training changes the set in place, and the output is a reference
 * to that same object.
 */
#include <iostream>

#include "NNetSet.h"
#include "trainer_node.h"

namespace NV {

// Trains every network of the set it receives on its own class's patterns
// and passes the set on.
class NNetSetTrainDBD : public NNetTrainerNode {
   int trainIdID;
   DeltaBarDeltaRates rates;

 public:
   NNetSetTrainDBD(std::string nodeName, const ParameterSet &params)
       : NNetTrainerNode(std::move(nodeName), params, 200),
         trainIdID(addInput("TRAIN_ID")),
         rates(DeltaBarDeltaRates::read(parameters, {1e-5f, 1.05f, 0.7f})) {}

   void calculate(int, int count, Buffer &out) override {
      std::cerr << "getOutput in NNetSetTrainDBD\n";
      ObjectRef trainIn = getInput(trainInID, count);
      ObjectRef trainOut = getInput(trainOutID, count);
      ObjectRef trainId = getInput(trainIdID, count);
      ObjectRef netValue = getInput(netInputID, count);
      std::cerr << "inputs calculated\n";
      // The results of these three casts are dropped; they serve to check the types before any
      // list is built.
      object_cast<Vector<ObjectRef>>(trainIn);
      object_cast<Vector<ObjectRef>>(trainOut);
      object_cast<Vector<ObjectRef>>(trainId);
      std::cerr << "inputs casted\n";
      NNetSet &set = object_cast<NNetSet>(netValue);
      const auto [nIn, nOut] = setPatternLengths(set);
      // The lists hold raw pointers, which keep nothing alive, so the references fetched above
      // must last until training ends.
      SetTrainingLists lists = setTrainingLists(this, trainIn, trainOut, trainId, nIn, nOut);
      std::cerr << "vectors filled\n";
      std::cerr << "training...\n";
      asNodeFailure(*this, [&] {
         set.trainDeltaBar(lists.id, lists.tin, lists.tout, maxEpoch, rates.learnRate, rates.increase, rates.decrease);
      });
      // Other holders of the incoming set see the trained weights too.
      out[count] = netValue;
   }
};

static int dummy_initializer_forNNetSetTrainDBD =
    Node::addFactory("NNetSetTrainDBD", new NodeFactory<NNetSetTrainDBD>("NNetSetTrainDBD")) +
    Node::addXPM("NNetSetTrainDBD", nullptr);

}  // namespace NV
