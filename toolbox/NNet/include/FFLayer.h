#ifndef NV_FFLAYER_H
#define NV_FFLAYER_H

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "Object.h"
#include "functions.h"
#include "vec.h"

namespace NV {

// A group of neurons that see the same inputs. Neuron i's row of weights is
// its nbInputs input weights then its bias; the rows lie in the weight block
// of the network that holds the layer, or, for a layer just read from text,
// in an array of the layer's own until the network places it.
class FFLayer : public Object {
   ActivationFunction func = nullptr;
   ActivationFunction derivFunc = nullptr;
   int nbNeurons = 0;
   int nbInputs = 0;
   float *weights = nullptr;
   std::string funcType;
   int weightOffset = 0;
   int neuronOffset = 0;
   float derivOffset = 0;
   std::vector<float> ownWeights;

   void setFunction(const std::string &name);
   // The weight count of sizes read from text, which may be absurd.
   long readWeightCount() const { return static_cast<long>(nbNeurons) * (static_cast<long>(nbInputs) + 1); }

 public:
   FFLayer() = default;
   // Refuses an activation name other than "lin", "sigmoid" and "tansig".
   FFLayer(int _nbNeurons, int _nbInputs, float *block, int _weightOffset, int _neuronOffset,
           const std::string &_funcType);
   // A copy shares the weights of a placed layer; a layer that still holds
   // its own array gives the copy an array of its own.
   FFLayer(const FFLayer &other) : Object(other) { *this = other; }
   FFLayer &operator=(const FFLayer &other);
   ~FFLayer() override = default;

   void init(float scale);
   void init(const double *mean, const double *stdev);
   void setBias(const double *bias);

   // Outputs (and, when deriv is given, derivatives) of the nbNeurons
   // neurons for nbInputs input values.
   void update(const float *input, float *output, float *deriv) const {
      for (int i = 0; i < nbNeurons; i++) {
         const float *row = weights + i * (nbInputs + 1);
         output[i] = vec_inner_prod(row, input, nbInputs) + row[nbInputs];
      }
      func(output, output, nbNeurons);
      if (deriv) {
         derivFunc(output, deriv, nbNeurons);
         vec_add_scal(derivOffset, deriv, deriv, nbNeurons);
      }
   }

   float *getWeights(int i) const { return weights + i * (nbInputs + 1); }
   int getNeuronWeightOffset(int i) const { return weightOffset + i * (nbInputs + 1); }
   int getNeuronOffset() const { return neuronOffset; }
   int getNbWeights() const { return nbNeurons * (nbInputs + 1); }
   int getNbNeurons() const { return nbNeurons; }
   int getNbInputs() const { return nbInputs; }
   const std::string &getFuncType() const { return funcType; }
   float getDerivOffset() const { return derivOffset; }
   void setDerivOffset(float offset) { derivOffset = offset; }

   // Moves the weights read from text to block + _weightOffset.
   void setupAfterRead(float *block, int _weightOffset, int _neuronOffset);

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
};

std::istream &operator>>(std::istream &in, FFLayer &layer);

}  // namespace NV

#endif
