#ifndef NV_NNET_PATTERNS_H
#define NV_NNET_PATTERNS_H

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "FFNet.h"
#include "NNetSet.h"
#include "Node.h"
#include "Vector.h"
#include "frame_rows.h"
#include "node_parameters.h"

namespace NV {

// The first values of the Vector<float> patterns of a training input (a
// Vector<ObjectRef>). Each pattern must hold at least length values, since
// the network reads that many through each pointer; the input value must
// outlive the list.
inline std::vector<float *> patternList(Node *node, const ObjectRef &value, int length, const std::string &input) {
   return frameRows(*node, object_cast<Vector<ObjectRef>>(value), static_cast<std::size_t>(length),
                    [&](std::size_t p, std::size_t size) {
                       return input + " pattern " + std::to_string(p) + " holds " + std::to_string(size) +
                              " values, the network needs " + std::to_string(length);
                    });
}

// Input and output lists must describe the same, non-empty set of patterns.
inline void checkPatternCounts(Node *node, const std::vector<float *> &tin, const std::vector<float *> &tout) {
   if (tin.size() != tout.size())
      refuseFor(*node,
                "TRAIN_IN holds " + std::to_string(tin.size()) + " patterns and TRAIN_OUT " + std::to_string(tout.size()));
   if (tin.empty()) refuseFor(*node, "The training set is empty");
}

// The network and pattern lists a training node hands to a trainer. Every
// list must describe the same, non-empty set of patterns, each pattern as
// long as the network reads through its pointer; weights, when given, hold
// one value per output.
struct TrainingLists {
   FFNet *net = nullptr;
   std::vector<float *> tin, tout, tweight;
};

inline TrainingLists trainingLists(Node *node, const ObjectRef &netValue, const ObjectRef &trainIn,
                                   const ObjectRef &trainOut, const ObjectRef *trainWeight = nullptr) {
   TrainingLists lists;
   const std::size_t nIn = object_cast<Vector<ObjectRef>>(trainIn).size();
   if (nIn != object_cast<Vector<ObjectRef>>(trainOut).size() ||
       (trainWeight && nIn != object_cast<Vector<ObjectRef>>(*trainWeight).size()))
      refuseFor(*node, "Input buffer sizes don't fit");
   lists.net = &object_cast<FFNet>(netValue);
   if (lists.net->getTopo().size() < 2) refuseFor(*node, "The network is empty");
   lists.tin = patternList(node, trainIn, lists.net->getNbInputs(), "TRAIN_IN");
   lists.tout = patternList(node, trainOut, lists.net->getNbOutputs(), "TRAIN_OUT");
   if (trainWeight) lists.tweight = patternList(node, *trainWeight, lists.net->getNbOutputs(), "TRAIN_WEIGHT");
   checkPatternCounts(node, lists.tin, lists.tout);
   return lists;
}

// Training data of a network set: patterns at least nIn and nOut values long
// and one class id per pattern, the first value of each TRAIN_ID element
// rounded to the nearest integer.
struct SetTrainingLists {
   std::vector<float *> tin, tout;
   std::vector<int> id;
};

inline SetTrainingLists setTrainingLists(Node *node, const ObjectRef &trainIn, const ObjectRef &trainOut,
                                         const ObjectRef &trainId, int nIn, int nOut) {
   SetTrainingLists lists;
   lists.tin = patternList(node, trainIn, nIn, "TRAIN_IN");
   lists.tout = patternList(node, trainOut, nOut, "TRAIN_OUT");
   std::vector<float *> ids = patternList(node, trainId, 1, "TRAIN_ID");
   if (lists.tin.size() != lists.tout.size() || lists.tin.size() != ids.size())
      refuseFor(*node, "Input buffer sizes don't fit");
   for (const float *value : ids) {
      const double rounded = std::floor(static_cast<double>(*value) + 0.5);
      // Out of int range (or not a number): an id no set holds.
      lists.id.push_back(rounded >= 0 && rounded < 1e9 ? static_cast<int>(rounded) : -1);
   }
   return lists;
}

// The largest input and output counts of the networks of a set, which every
// pattern handed to the set must cover.
inline std::pair<int, int> setPatternLengths(NNetSet &set) {
   int nIn = 0, nOut = 0;
   for (int k = 0; k < set.getNbNets(); k++) {
      nIn = std::max(nIn, set.getNet(k).getNbInputs());
      nOut = std::max(nOut, set.getNet(k).getNbOutputs());
   }
   return {nIn, nOut};
}

}  // namespace NV

#endif
