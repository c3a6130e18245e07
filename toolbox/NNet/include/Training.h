#ifndef NV_NNET_TRAINING_H
#define NV_NNET_TRAINING_H

#include <vector>

#include "FFNet.h"

namespace NV {

// Batch trainers. Each works on a private copy of the weights and writes the
// result back once, at the end; trial weights only pass through the network
// inside the gradient operations. Progress goes to standard output, notices
// to standard error. An empty pattern set or a non-positive epoch count
// leaves the network as it is.

class TrainingDeltaBarDelta {
 public:
   // nbSets patterns sets (mini-batches) per epoch, 1 for the whole set;
   // fewer than one is refused.
   static void train(FFNet *net, std::vector<float *> tin, std::vector<float *> tout, int nbEpochs, float learnRate,
                     float increase, float decrease, int nbSets, bool sign);
};

class TrainingWeightDeltaBarDelta {
 public:
   static void train(FFNet *net, std::vector<float *> tin, std::vector<float *> tout, std::vector<float *> tweight,
                     int nbEpochs, float learnRate, float increase, float decrease);
};

class TrainingQProp {
 public:
   static void train(FFNet *net, std::vector<float *> tin, std::vector<float *> tout, int nbEpochs, float learnRate);
};

class TrainingSCG {
 public:
   // A run of this many failed steps in a row ends the training.
   static constexpr int maxFailedSteps = 200;
   static void train(FFNet *net, std::vector<float *> tin, std::vector<float *> tout, int maxSteps, float sigma,
                     float lambda);
};

}  // namespace NV

#endif
