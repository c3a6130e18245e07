#ifndef NV_FFNET_H
#define NV_FFNET_H

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Array.h"
#include "FFLayer.h"
#include "Vector.h"

namespace NV {

// A fully connected feed-forward network. All layers keep their weights in
// one block owned by the network, layer 0's rows first, so that training can
// copy, compare and replace the whole parameter vector at once. Per-neuron
// arrays (values, derivatives, deltas) hold nbNeurons entries, layer k's from
// its neuron offset on; the inputs are not part of them.
class FFNet : public Object {
   Vector<int> topo;
   Vector<RCPtr<FFLayer>> layers;
   std::unique_ptr<float[]> weights;
   int nbNeurons = 0;
   int nbWeights = 0;
   // Values, derivatives and deltas of one back-propagation, kept on the
   // heap and reused so that a batch allocates nothing per pattern.
   std::vector<float> work;

   void allocate();
   // One pattern: adds its descent direction to gradient, its error to
   // *error; outWeight, error and output may be null.
   void backprop(const float *input, const float *target, const float *outWeight, double *gradient,
                 double *error, float *output);
   void gradientOver(std::vector<float *> &tin, std::vector<float *> &tout, const std::vector<float *> *tweight,
                     const Array<float> &w, Array<double> &gradient, double &error);

 public:
   FFNet() = default;
   // Refuse a topology of fewer than two entries or of empty layers, fewer
   // names than layers and unknown activation names. The weights are not set.
   FFNet(const Vector<int> &_topo, const Vector<std::string> &functions);
   // Initial weights from the statistics of the training set, which must
   // hold as many output patterns as input patterns, and at least one.
   FFNet(const Vector<int> &_topo, const Vector<std::string> &functions, std::vector<float *> &tin,
         std::vector<float *> &tout);
   FFNet(const FFNet &other);
   FFNet &operator=(const FFNet &) = delete;
   ~FFNet() override = default;

   void init(const Vector<std::string> &functions);
   // Throws unless a network can be made of this topology and these names.
   static void checkShape(const Vector<int> &topo, const Vector<std::string> &functions);

   // input holds topo[0] values; values (and derivs, when given) receive
   // nbNeurons values. Answers the start of the outputs inside values.
   float *calc(const float *input, float *values, float *derivs) const {
      const int L = static_cast<int>(layers.size());
      layers[0]->update(input, values, derivs);
      for (int k = 1; k < L; k++) {
         const int prev = layers[k - 1]->getNeuronOffset(), off = layers[k]->getNeuronOffset();
         layers[k]->update(values + prev, values + off, derivs ? derivs + off : nullptr);
      }
      return values + layers[L - 1]->getNeuronOffset();
   }

   Vector<int> &getTopo() { return topo; }
   const Vector<int> &getTopo() const { return topo; }
   Vector<RCPtr<FFLayer>> &getLayers() { return layers; }
   float *getWeights() { return weights.get(); }
   int getNbNeurons() const { return nbNeurons; }
   int getNbWeights() const { return nbWeights; }
   int getNbInputs() const { return topo.empty() ? 0 : topo.front(); }
   int getNbOutputs() const { return topo.empty() ? 0 : topo.back(); }
   void setWeights(const float *w) { vec_copy(w, weights.get(), nbWeights); }

   void setupLayersAfterRead();

   void learn(float *input, float *target, double *gradient, double *error, float *output);
   void weightedLearn(float *input, float *target, float *outWeight, double *gradient, double *error,
                      float *output);
   // Gradient of half the summed squared error at w, and that error; the
   // network's own weights are the same afterwards. Pattern lists of
   // different lengths and arrays shorter than the weight count are refused.
   void calcGradient(std::vector<float *> &tin, std::vector<float *> &tout, Array<float> w,
                     Array<double> &gradient, double &error);
   void weightedCalcGradient(std::vector<float *> &tin, std::vector<float *> &tout, std::vector<float *> &tweight,
                             Array<float> w, Array<double> &gradient, double &error);
   float totalError(std::vector<float *> tin, std::vector<float *> tout);
   void setDerivOffset(float d);

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
};

std::istream &operator>>(std::istream &in, FFNet &net);

}  // namespace NV

#endif
