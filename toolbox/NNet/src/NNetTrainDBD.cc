/*
 * Trains the incoming network in place, as a whole batch or in NB_SETS random mini-batches per
 * epoch. On request, the patterns are first copied into one contiguous block and the training
 * lists are redirected to it. Both the block and the fetched references must outlive the training
 * call, which works through bare pointers.
 */
#include <algorithm>
#include <iostream>
#include <vector>

#include "FFNet.h"
#include "Training.h"
#include "trainer_node.h"

namespace NV {

// Trains the network it receives with delta-bar-delta and passes it on.
class NNetTrainDBD : public NNetTrainerNode {
   DeltaBarDeltaRates rates;
   int nbSets;
   bool allocChunk;
   bool rprop;

 public:
   NNetTrainDBD(std::string nodeName, const ParameterSet &params)
       : NNetTrainerNode(std::move(nodeName), params, 2000),
         rates(DeltaBarDeltaRates::read(parameters, {1e-6f, 1.04f, 0.6f})) {
      nbSets = optionalParameter(parameters, "NB_SETS", 1);
      allocChunk = optionalParameter(parameters, "ALLOC_CHUNK", false);
      // Passed to train as its sign argument: steps then follow the gradient's sign, and the rates
      // alone set their size.
      rprop = optionalParameter(parameters, "RPROP", false);
      // Without a set per epoch every epoch would pass untrained.
      if (nbSets < 1) refuseFor(*this, "NB_SETS must be at least 1");
   }

   void calculate(int, int count, Buffer &out) override {
      std::cerr << "getOutput in NNetTrainDBD\n";
      ObjectRef trainIn = getInput(trainInID, count);
      ObjectRef trainOut = getInput(trainOutID, count);
      ObjectRef netValue = getInput(netInputID, count);
      TrainingLists lists = trainingLists(this, netValue, trainIn, trainOut);
      // Declared outside the if so that the pointers put into lists stay valid during training.
      std::vector<float> chunk;
      if (allocChunk) {
         Vector<ObjectRef> &inputs = object_cast<Vector<ObjectRef>>(trainIn);
         Vector<ObjectRef> &outputs = object_cast<Vector<ObjectRef>>(trainOut);
         const std::size_t inLength = object_cast<Vector<float>>(inputs[0]).size();
         const std::size_t outLength = object_cast<Vector<float>>(outputs[0]).size();
         // Sized once, before any address is taken, since a later resize could move the data.
         chunk.resize((inLength + outLength) * inputs.size());
         for (std::size_t i = 0; i < inputs.size(); i++) {
            const Vector<float> &in = object_cast<Vector<float>>(inputs[i]);
            const Vector<float> &target = object_cast<Vector<float>>(outputs[i]);
            // The fixed stride below works only when every pattern has the lengths of the first.
            if (in.size() != inLength || target.size() != outLength)
               refuseFor(*this, "Vectors in buffers have different sizes");
            // Each target follows its input: with lengths 3 and 2, pattern 4 starts at offset 20
            // and its target at 23.
            float *at = chunk.data() + (inLength + outLength) * i;
            // std::copy returns the end of the written range, so subtracting the length gives back
            // its start.
            lists.tin[i] = std::copy(in.begin(), in.end(), at) - in.size();
            lists.tout[i] = std::copy(target.begin(), target.end(), at + inLength) - target.size();
         }
      }
      asNodeFailure(*this, [&] {
         TrainingDeltaBarDelta::train(lists.net, lists.tin, lists.tout, maxEpoch, rates.learnRate, rates.increase,
                                      rates.decrease, nbSets, rprop);
      });
      out[count] = netValue;
   }
};

static int dummy_initializer_forNNetTrainDBD =
    Node::addFactory("NNetTrainDBD", new NodeFactory<NNetTrainDBD>("NNetTrainDBD")) +
    Node::addXPM("NNetTrainDBD", nullptr);

}  // namespace NV
