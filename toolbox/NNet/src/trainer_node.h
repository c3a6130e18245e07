#ifndef NV_NNET_TRAINER_NODE_H
#define NV_NNET_TRAINER_NODE_H

#include <iostream>
#include <string>
#include <utility>

#include "BufferedNode.h"
#include "patterns.h"

namespace NV {

// What every network trainer shares: the network comes in on NNET and goes
// out, trained in place, on OUTPUT; its patterns come on TRAIN_IN and
// TRAIN_OUT (declared in that order, before any input of the trainer's own);
// MAX_EPOCH bounds the training.
class NNetTrainerNode : public BufferedNode {
 protected:
   int outputID;
   int netInputID;
   int trainInID;
   int trainOutID;
   int maxEpoch;

   NNetTrainerNode(std::string nodeName, const ParameterSet &params, int defaultMaxEpoch)
       : BufferedNode(std::move(nodeName), params) {
      outputID = addOutput("OUTPUT");
      netInputID = addInput("NNET");
      trainInID = addInput("TRAIN_IN");
      trainOutID = addInput("TRAIN_OUT");
      maxEpoch = optionalParameter(parameters, "MAX_EPOCH", defaultMaxEpoch);
   }
};

// The learning rate of the delta-bar-delta methods and the factors that
// raise or lower it; each trainer has its own defaults.
struct DeltaBarDeltaRates {
   float learnRate;
   float increase;
   float decrease;

   static DeltaBarDeltaRates read(const ParameterSet &params, DeltaBarDeltaRates defaults) {
      return {optionalParameter(params, "LEARN_RATE", defaults.learnRate),
              optionalParameter(params, "INCREASE", defaults.increase),
              optionalParameter(params, "DECREASE", defaults.decrease)};
   }
};

}  // namespace NV

#endif
