/*
 * Builds, copies, reads and differentiates a feed-forward network whose layers all point into one
 * weight block. The topology fixes every offset: it is checked first, then allocate sizes the
 * block and the layers are placed in it one after another. For a gradient, gradientOver puts trial
 * weights into the block, runs backprop on each pattern to sum descent directions and errors,
 * flips the sign and restores the old weights. Because block and work buffer are shared by these
 * calls, one network cannot run two of them at the same time.
 */
#include "FFNet.h"

#include <algorithm>
#include <cmath>

#include "ObjectParser.h"
#include "model_text.h"

namespace NV {

namespace {

// Far beyond any network of this toolbox; a corrupt topology cannot ask for more.
constexpr long maxNetWeights = 1l << 26;

// Why a topology cannot make a network; empty when it can.
std::string topologyFault(const Vector<int> &topo) {
   if (topo.size() < 2) return "the topology needs at least two entries";
   long total = 0;
   for (std::size_t k = 0; k < topo.size(); k++) {
      if (topo[k] < 1) return "every topology entry must be at least 1";
      // A neuron has one weight per input plus a bias, so topology 3, 4, 2 gives 4 * 4 + 5 * 2 =
      // 26.
      if (k > 0) total += (static_cast<long>(topo[k - 1]) + 1) * topo[k];
      // Tested on each round, so the sum stops early; an accepted total also fits the int
      // arithmetic that allocate and init use.
      if (total > maxNetWeights) return "the topology is too large";
   }
   return "";
}

// The caller passes its own line number so that the exception names the place of the throw, not
// this helper.
GeneralException *netError(const std::string &message, int line) {
   return new GeneralException("FFNet : " + message, __FILE__, line);
}

ParsingException *netReadError(const std::string &what) { return readError("FFNet", what); }

}  // namespace

FFNet::FFNet(const Vector<int> &_topo, const Vector<std::string> &functions) : topo(_topo) {
   init(functions);
}

FFNet::FFNet(const Vector<int> &_topo, const Vector<std::string> &functions, std::vector<float *> &tin,
             std::vector<float *> &tout)
    : FFNet(_topo, functions) {
   if (tin.size() != tout.size())
      throw netError("the training set holds " + std::to_string(tin.size()) + " input patterns and " +
                         std::to_string(tout.size()) + " output patterns",
                     __LINE__);
   // The means below divide by the number of patterns.
   if (tin.empty()) throw netError("the training set is empty", __LINE__);

   const int nIn = topo.front(), nOut = topo.back(), L = static_cast<int>(layers.size());
   const double N = static_cast<double>(tin.size());
   std::vector<double> mean_in(nIn, 0.0), stdev_in(nIn, 0.0), mean_out(nOut, 0.0);
   for (const float *p : tin)
      for (int j = 0; j < nIn; j++) mean_in[j] += p[j];
   for (double &m : mean_in) m /= N;
   for (const float *p : tin)
      for (int j = 0; j < nIn; j++) stdev_in[j] += (p[j] - mean_in[j]) * (p[j] - mean_in[j]);
   for (double &s : stdev_in) s = std::sqrt(s / N);
   for (const float *p : tout)
      for (int j = 0; j < nOut; j++) mean_out[j] += p[j];
   for (double &m : mean_out) m /= static_cast<double>(tout.size());

   // Just the first layer sees the raw inputs, so it alone is scaled by their statistics. In the
   // last layer the mean targets become the biases, which starts a linear output near the average
   // answer; this follows init because init writes the biases too.
   for (int k = 0; k < L; k++) {
      if (k == 0)
         layers[k]->init(mean_in.data(), stdev_in.data());
      else
         layers[k]->init(1.0f);
      if (k == L - 1) layers[k]->setBias(mean_out.data());
   }
}

// Builds new layers instead of copying the layer pointers, which would leave both networks working
// on the same weights. init sets neither the weights nor the derivative offsets, so both are
// carried over afterwards. A network without a topology cannot be copied, as init refuses it.
FFNet::FFNet(const FFNet &other) : Object(other), topo(other.topo) {
   Vector<std::string> functions;
   for (const RCPtr<FFLayer> &layer : other.layers) functions.push_back(layer->getFuncType());
   init(functions);
   setWeights(other.weights.get());
   for (std::size_t k = 0; k < layers.size(); k++) layers[k]->setDerivOffset(other.layers[k]->getDerivOffset());
}

// Replaces the block, so layers placed in the old one point at freed memory until they are placed
// again; both callers do that right away. The new weights are not initialised. Topology 3, 4, 2
// gives 26 weights, 6 neurons and 18 work entries.
void FFNet::allocate() {
   nbNeurons = 0;
   nbWeights = 0;
   for (std::size_t k = 0; k + 1 < topo.size(); k++) {
      nbWeights += (topo[k] + 1) * topo[k + 1];
      nbNeurons += topo[k + 1];
   }
   weights.reset(new float[nbWeights]);
   work.assign(3 * static_cast<std::size_t>(nbNeurons), 0.0f);
}

void FFNet::checkShape(const Vector<int> &topo, const Vector<std::string> &functions) {
   std::string fault = topologyFault(topo);
   if (!fault.empty()) throw netError(fault, __LINE__);
   const std::size_t L = topo.size() - 1;
   // Surplus names are accepted and ignored.
   if (functions.size() < L)
      throw netError(std::to_string(L) + " layers need as many activation functions", __LINE__);
   for (std::size_t k = 0; k < L; k++)
      if (!activationNamed(functions[k]).func)
         throw netError("unknown activation function: " + functions[k], __LINE__);
}

void FFNet::init(const Vector<std::string> &functions) {
   // Checked before anything is replaced, so a refused shape leaves the existing layers and
   // weights alone.
   checkShape(topo, functions);
   const int L = static_cast<int>(topo.size()) - 1;
   allocate();
   layers.assign(L, RCPtr<FFLayer>());
   // w and n run through the weight block and the neuron arrays: for topology 3, 4, 2 layer 0
   // starts at 0 and 0, layer 1 at weight 16 and neuron 4.
   for (int k = 0, w = 0, n = 0; k < L; k++) {
      layers[k] = RCPtr<FFLayer>(new FFLayer(topo[k + 1], topo[k], weights.get(), w, n, functions[k]));
      w += (topo[k] + 1) * topo[k + 1];
      n += topo[k + 1];
   }
}

// The offsets come from the topology but each layer copies as many weights as its own sizes say,
// so the two must agree before this call.
void FFNet::setupLayersAfterRead() {
   allocate();
   for (std::size_t k = 0, w = 0, n = 0; k < layers.size(); k++) {
      layers[k]->setupAfterRead(weights.get(), static_cast<int>(w), static_cast<int>(n));
      w += (topo[k] + 1) * topo[k + 1];
      n += topo[k + 1];
   }
}

void FFNet::backprop(const float *input, const float *target, const float *outWeight, double *gradient,
                     double *error, float *output) {
   // The work buffer is three stretches of nbNeurons entries each, and a layer's neuron offset is
   // valid in all three.
   float *values = work.data(), *derivs = values + nbNeurons, *deltas = derivs + nbNeurons;
   const int L = static_cast<int>(layers.size()), nOut = topo[L];
   const float *out = calc(input, values, derivs);
   if (output) vec_copy(out, output, nOut);
   if (error) {
      if (outWeight) {
         // The error is the full square while the deltas belong to half of it: output 0.8 for
         // target 1 at weight 1 adds 0.04 here and gives a raw delta of 0.2.
         for (int i = 0; i < nOut; i++) *error += outWeight[i] * sqr(out[i] - target[i]);
      } else {
         *error += vec_dist2(out, target, nOut);
      }
   }

   // Runs from the last layer back, since a hidden layer's deltas are made from those of the layer
   // after it.
   for (int k = L - 1; k >= 0; k--) {
      const FFLayer &layer = *layers[k];
      const int n = topo[k + 1], m = topo[k], off = layer.getNeuronOffset();
      const float *x = k == 0 ? input : values + layers[k - 1]->getNeuronOffset();
      float *d = deltas + off;
      if (k == L - 1) {
         for (int i = 0; i < n; i++) d[i] = outWeight ? outWeight[i] * (target[i] - out[i]) : target[i] - out[i];
      } else {
         const FFLayer &next = *layers[k + 1];
         const float *dNext = deltas + next.getNeuronOffset();
         // The buffer still holds the previous pattern's deltas, and the loop below adds to it.
         std::fill(d, d + n, 0.0f);
         // Each neuron j of the next layer hands its delta back through its input weights; the
         // length n stops short of the bias at the end of the row.
         for (int j = 0; j < topo[k + 2]; j++) vec_mul_and_add(dNext[j], next.getWeights(j), d, n);
      }
      // The pattern's own gradient is formed in float and summed in double.
      for (int i = 0; i < n; i++) {
         // The derivative already includes the layer's offset. With offset 0, a sigmoid output of
         // 0.8 has derivative 0.16, so a raw delta of 0.2 becomes 0.032; an input of 0.5 then adds
         // 0.016 to its weight's entry and the bias gets the whole 0.032.
         d[i] *= derivs[off + i];
         const float di = d[i];
         // The gradient has the same layout as the weight block, so the layer's weight offsets
         // index both.
         double *g = gradient + layer.getNeuronWeightOffset(i);
         for (int j = 0; j < m; j++) g[j] += di * x[j];
         g[m] += di;
      }
   }
}

void FFNet::learn(float *input, float *target, double *gradient, double *error, float *output) {
   backprop(input, target, nullptr, gradient, error, output);
}

void FFNet::weightedLearn(float *input, float *target, float *outWeight, double *gradient, double *error,
                          float *output) {
   backprop(input, target, outWeight, gradient, error, output);
}

void FFNet::gradientOver(std::vector<float *> &tin, std::vector<float *> &tout, const std::vector<float *> *tweight,
                         const Array<float> &w, Array<double> &gradient, double &error) {
   if (tout.size() != tin.size() || (tweight && tweight->size() != tin.size()))
      throw netError("pattern lists of different lengths", __LINE__);
   if (w.size() < static_cast<std::size_t>(nbWeights) || gradient.size() < static_cast<std::size_t>(nbWeights))
      throw netError("weight or gradient array shorter than the " + std::to_string(nbWeights) + " weights",
                     __LINE__);
   // The layers read their weights from the block, so trial weights must go through it and the
   // current ones are kept aside.
   std::vector<float> saved(weights.get(), weights.get() + nbWeights);
   setWeights(w.data());
   error = 0;
   std::fill(gradient.begin(), gradient.begin() + nbWeights, 0.0);
   for (std::size_t p = 0; p < tin.size(); p++)
      backprop(tin[p], tout[p], tweight ? (*tweight)[p] : nullptr, gradient.data(), &error, nullptr);
   // backprop sums the direction that lowers the error; the gradient is its opposite.
   for (double &g : gradient) g = -g;
   setWeights(saved.data());
}

void FFNet::calcGradient(std::vector<float *> &tin, std::vector<float *> &tout, Array<float> w,
                         Array<double> &gradient, double &error) {
   gradientOver(tin, tout, nullptr, w, gradient, error);
}

void FFNet::weightedCalcGradient(std::vector<float *> &tin, std::vector<float *> &tout,
                                 std::vector<float *> &tweight, Array<float> w, Array<double> &gradient,
                                 double &error) {
   gradientOver(tin, tout, &tweight, w, gradient, error);
}

// Runs a whole gradient pass at the current weights and drops the gradient. The result is summed
// over patterns and outputs, neither halved nor averaged.
float FFNet::totalError(std::vector<float *> tin, std::vector<float *> tout) {
   Array<float> w(nbWeights);
   vec_copy(weights.get(), w.data(), nbWeights);
   Array<double> gradient(nbWeights, 0.0);
   double error = 0;
   calcGradient(tin, tout, w, gradient, error);
   return static_cast<float>(error);
}

// The offset is added to every derivative, so a saturated neuron can still learn: a sigmoid output
// of 1 has derivative 0, but 0.1 with an offset of 0.1. printOn does not write it.
void FFNet::setDerivOffset(float d) {
   for (RCPtr<FFLayer> &layer : layers) layer->setDerivOffset(d);
}

void FFNet::printOn(std::ostream &out) const {
   out << "<FFNet " << std::endl;
   out << "<topo " << topo << ">" << std::endl;
   out << "<layers " << layers << ">" << std::endl;
   out << ">\n";
}

void FFNet::readFrom(std::istream &in) {
   readItems(in, "FFNet", [&](const std::string &key) {
      if (key == "topo")
         in >> topo;
      else if (key == "layers")
         in >> layers;
      else
         return false;
      return true;
   });
   // The layers are placed from the topology, so they must agree with it.
   std::string fault = topologyFault(topo);
   if (!fault.empty()) throw netReadError(fault);
   if (layers.size() + 1 != topo.size())
      throw netReadError(std::to_string(layers.size()) + " layers for a topology of " +
                         std::to_string(topo.size() - 1));
   // The null test comes first because a list read from text may hold an empty pointer, and the
   // size tests follow it.
   for (std::size_t k = 0; k < layers.size(); k++)
      if (!layers[k].get() || layers[k]->getNbInputs() != topo[k] || layers[k]->getNbNeurons() != topo[k + 1])
         throw netReadError("layer " + std::to_string(k) + " does not match the topology");
   setupLayersAfterRead();
}

std::istream &operator>>(std::istream &in, FFNet &net) {
   if (!isValidType(in, "FFNet")) return in;
   net.readFrom(in);
   return in;
}

static int dummy_initializer_forFFNet =
    Object::addObjectType<FFNet>("FFNet", new ObjectFactory<FFNet>("FFNet")) +
    Object::addObjectType<Vector<FFNet *>>("Vector<FFNet*>", new ObjectFactory<Vector<FFNet *>>("Vector<FFNet*>")) +
    Object::addObjectType<Vector<RCPtr<FFNet>>>("Vector<RCPtr<FFNet>>",
                                               new ObjectFactory<Vector<RCPtr<FFNet>>>("Vector<RCPtr<FFNet>>"));

}  // namespace NV
