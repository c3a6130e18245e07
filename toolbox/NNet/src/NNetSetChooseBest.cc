/*
 * Fetches the training patterns, their ids and two network sets, and builds a third set from them.
 * The comparison itself happens in the NNetSet constructor, which measures both candidates for an
 * id on that id's patterns and copies the better one. The pattern lists are prepared once and
 * shared by both sets.
 */
#include <algorithm>
#include <iostream>

#include "BufferedNode.h"
#include "NNetSet.h"
#include "patterns.h"

namespace NV {

// Merges two network sets, keeping per class id the network with the
// smaller error on that id's patterns.
class NNetSetChooseBest : public BufferedNode {
   int trainInID;
   int trainOutID;
   int trainIdID;
   int outputID;
   int net1ID;
   int net2ID;

 public:
   NNetSetChooseBest(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      outputID = addOutput("OUTPUT");
      trainInID = addInput("TRAIN_IN");
      trainOutID = addInput("TRAIN_OUT");
      trainIdID = addInput("TRAIN_ID");
      net1ID = addInput("NET1");
      net2ID = addInput("NET2");
   }

   void calculate(int, int count, Buffer &out) override {
      // These references must stay in scope until the new set is built, because the casts below
      // yield plain references into the objects they hold.
      ObjectRef trainIn = getInput(trainInID, count);
      ObjectRef trainOut = getInput(trainOutID, count);
      ObjectRef trainId = getInput(trainIdID, count);
      ObjectRef net1Value = getInput(net1ID, count);
      ObjectRef net2Value = getInput(net2ID, count);
      NNetSet &net1 = object_cast<NNetSet>(net1Value);
      NNetSet &net2 = object_cast<NNetSet>(net2Value);
      const auto [in1, out1] = setPatternLengths(net1);
      const auto [in2, out2] = setPatternLengths(net2);
      // One pattern list feeds both sets, so the larger lengths are requested: sets taking 8 and
      // 10 inputs ask for 10.
      SetTrainingLists lists =
          setTrainingLists(this, trainIn, trainOut, trainId, std::max(in1, in2), std::max(out1, out2));
      std::cerr << "creating net\n";
      out[count] = ObjectRef(new NNetSet(lists.id, lists.tin, lists.tout, &net1, &net2));
   }
};

static int dummy_initializer_forNNetSetChooseBest =
    Node::addFactory("NNetSetChooseBest", new NodeFactory<NNetSetChooseBest>("NNetSetChooseBest")) +
    Node::addXPM("NNetSetChooseBest", nullptr);

}  // namespace NV
