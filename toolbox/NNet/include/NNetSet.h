#ifndef NV_NNET_NNETSET_H
#define NV_NNET_NNETSET_H

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "FFNet.h"

namespace NV {

// One feed-forward network per class id 0..n-1; training data is split by id
// and each frame runs the network its id selects. Ids, list lengths and set
// sizes are checked, so a bad id never reaches past the lists.
class NNetSet : public Object {
   std::vector<RCPtr<FFNet>> networks;
   // Neuron outputs of the network that calc runs, sized for the largest
   // network since a set read from text may mix topologies.
   std::unique_ptr<float[]> scratch;

   void allocateScratch();
   // Pattern lists per id; ids must lie in 0..n-1 and the lists cover tin.
   void split(const std::vector<int> &id, std::vector<float *> &tin, std::vector<float *> &tout,
              std::vector<std::vector<float *>> &inById, std::vector<std::vector<float *>> &outById) const;

 public:
   NNetSet() = default;
   NNetSet(int nbNets, const Vector<int> &topo, const Vector<std::string> &functions, std::vector<int> id,
           std::vector<float *> &tin, std::vector<float *> &tout);
   // For each id, an independent copy of the network of the two sets with
   // the smaller error on that id's patterns; ties go to the second set.
   NNetSet(std::vector<int> id, std::vector<float *> &tin, std::vector<float *> &tout, NNetSet *net1, NNetSet *net2);
   ~NNetSet() override = default;

   int getNbNets() const { return static_cast<int>(networks.size()); }
   // Throws unless id names a network of the set.
   FFNet &getNet(int id);
   // The output-layer values of network id, valid until the next calc.
   float *calc(int id, const float *input);
   void trainDeltaBar(std::vector<int> id, std::vector<float *> tin, std::vector<float *> tout, int nbEpochs,
                      double learnRate, double increase, double decrease);

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
};

std::istream &operator>>(std::istream &in, NNetSet &set);

}  // namespace NV

#endif
