/*
 * Creates, copies, initialises, prints and reads one layer of neurons whose weights sit in one of
 * two places. A layer built by the constructor points into a block it does not own, while readFrom
 * fills the layer's own array, which setupAfterRead later copies into such a block and drops.
 * Activation functions are chosen by name, and a static initialiser fills their lookup tables at
 * load time.
 */
#include "FFLayer.h"

#include <cmath>

#include "ObjectParser.h"
#include "Vector.h"
#include "fmath.h"
#include "model_text.h"

namespace NV {

namespace {

// Far beyond any network of this toolbox; a corrupt count cannot ask for more.
constexpr long maxLayerWeights = 1l << 26;

ParsingException *parseError(const std::string &what) { return readError("FFLayer", what); }

}  // namespace

FFLayer::FFLayer(int _nbNeurons, int _nbInputs, float *block, int _weightOffset, int _neuronOffset,
                 const std::string &_funcType)
    : nbNeurons(_nbNeurons),
      nbInputs(_nbInputs),
      weights(block + _weightOffset),
      weightOffset(_weightOffset),
      neuronOffset(_neuronOffset) {
   setFunction(_funcType);
   if (!func) throw new GeneralException("FFLayer : unknown activation function: " + _funcType, __FILE__, __LINE__);
}

FFLayer &FFLayer::operator=(const FFLayer &other) {
   if (this == &other) return *this;
   Object::operator=(other);
   func = other.func;
   derivFunc = other.derivFunc;
   nbNeurons = other.nbNeurons;
   nbInputs = other.nbInputs;
   funcType = other.funcType;
   weightOffset = other.weightOffset;
   neuronOffset = other.neuronOffset;
   derivOffset = other.derivOffset;
   // An own array is recognised by weights pointing at its start; the null test keeps a layer
   // without weights from counting as an owner.
   const bool ownsWeights = other.weights && other.weights == other.ownWeights.data();
   ownWeights = ownsWeights ? other.ownWeights : std::vector<float>();
   // Taken after the array is copied, because the copy lies at a new address.
   weights = ownsWeights ? ownWeights.data() : other.weights;
   return *this;
}

void FFLayer::setFunction(const std::string &name) {
   Activation pair = activationNamed(name);
   funcType = name;
   func = pair.func;
   derivFunc = pair.deriv;
}

void FFLayer::init(float scale) {
   // The spread shrinks as inputs are added, 0.5 for 4 inputs and 0.25 for 16, so that weighted
   // sums keep a similar size.
   float sigma = static_cast<float>(std::sqrt(1.0 / nbInputs));
   for (int i = 0; i < getNbWeights(); i++) weights[i] = gauss_rand(sigma) / scale;
}

void FFLayer::init(const double *mean, const double *stdev) {
   for (int i = 0; i < nbNeurons; i++) {
      float *row = getWeights(i);
      float s = 0;
      for (int j = 0; j < nbInputs; j++) {
         // Dividing by the input's deviation lets inputs of different scale count alike; 1e-5
         // keeps the division finite for an input that does not vary.
         row[j] = gauss_rand(static_cast<float>(std::sqrt(1.0 / nbInputs) / (1e-5 + stdev[j])));
         s = static_cast<float>(mean[j] * row[j] + s);
      }
      // Subtracting s centres the neuron: with means 3 and 4 and weights 2 and -1, s is 2, so the
      // mean input leaves just the random draw as weighted sum.
      row[nbInputs] = gauss_rand(static_cast<float>(std::sqrt(1.0 / nbInputs))) - s;
   }
}

// Overwrites the biases that init drew, so it has to run after init.
void FFLayer::setBias(const double *bias) {
   for (int i = 0; i < nbNeurons; i++) getWeights(i)[nbInputs] = static_cast<float>(bias[i]);
}

void FFLayer::setupAfterRead(float *block, int _weightOffset, int _neuronOffset) {
   weightOffset = _weightOffset;
   neuronOffset = _neuronOffset;
   float *placed = block + weightOffset;
   // The copy comes before ownWeights is emptied, since weights may still point into it.
   if (weights) vec_copy(weights, placed, getNbWeights());
   weights = placed;
   ownWeights = std::vector<float>();
}

void FFLayer::printOn(std::ostream &out) const {
   out << "<FFLayer " << std::endl;
   out << "<nbNeurons " << nbNeurons << ">" << std::endl;
   out << "<nbInputs " << nbInputs << ">" << std::endl;
   out << "<funcType " << funcType << " >" << std::endl;
   out << "<weights ";
   for (int i = 0; i < getNbWeights(); i++) out << weights[i] << " ";
   out << " >" << std::endl;
   out << ">\n";
}

void FFLayer::readFrom(std::istream &in) {
   readItems(in, "FFLayer", [&](const std::string &key) {
      if (key == "nbNeurons") {
         in >> nbNeurons;
      } else if (key == "nbInputs") {
         in >> nbInputs;
      } else if (key == "funcType") {
         std::string name = readWord(in);
         if (in && !activationNamed(name).func) throw parseError("unknown activation function: " + name);
         if (in) setFunction(name);
      } else if (key == "weights") {
         // The sizes come first, so the count is known before any weight.
         const long count = readWeightCount();
         // Also catches weights that come before the sizes, which are 0 in a new layer. 3 neurons
         // with 4 inputs call for 3 * 5 = 15 weights.
         if (nbNeurons < 1 || nbInputs < 1 || count > maxLayerWeights)
            throw parseError("weights need valid nbNeurons and nbInputs before them");
         std::vector<float> read;
         // Reserves at most 65536 entries up front, so a larger count takes more memory only as
         // numbers really arrive.
         read.reserve(std::min<long>(count, 1 << 16));
         float w = 0;
         for (long i = 0; i < count && readNumber(in, w); i++) read.push_back(w);
         ownWeights = std::move(read);
         weights = ownWeights.data();
      } else {
         return false;
      }
      return true;
   });
   // A complete layer has a function and exactly the weights its sizes call for.
   if (!func) throw parseError("no funcType");
   // A size changed after the weights shows up here: 15 weights read for 3 by 4 no longer fit once
   // nbInputs becomes 5, which needs 18. The pointer test refuses a layer already placed in a
   // block when the text brought no weights.
   if (weights != ownWeights.data() || static_cast<long>(ownWeights.size()) != readWeightCount())
      throw parseError("weights do not match nbNeurons and nbInputs");
}

std::istream &operator>>(std::istream &in, FFLayer &layer) {
   if (!isValidType(in, "FFLayer")) return in;
   layer.readFrom(in);
   return in;
}

// The tables come first: every layer reads them.
static int dummy_initializer_forFFLayer =
    (calc_tansig_table(), calc_sigmoid_table(), 0) +
    Object::addObjectType<FFLayer>("FFLayer", new ObjectFactory<FFLayer>("FFLayer")) +
    Object::addObjectType<Vector<FFLayer>>("Vector<FFLayer>", new ObjectFactory<Vector<FFLayer>>("Vector<FFLayer>")) +
    Object::addObjectType<Vector<FFLayer *>>("Vector<FFLayer*>", new ObjectFactory<Vector<FFLayer *>>("Vector<FFLayer*>")) +
    Object::addObjectType<Vector<RCPtr<FFLayer>>>("Vector<RCPtr<FFLayer>>",
                                                 new ObjectFactory<Vector<RCPtr<FFLayer>>>("Vector<RCPtr<FFLayer>>"));

}  // namespace NV
