/*
 * Checks one input frame against the network that arrives with it, runs the forward pass and
 * copies the outputs into a new vector. The network is fetched anew for each frame, so every
 * length is tested per frame rather than at construction. The neuron buffer outlives the call and
 * is overwritten by the next frame, which is why results leave as a copy.
 */
#include <algorithm>
#include <vector>

#include "BufferedNode.h"
#include "FFNet.h"
#include "node_refusal.h"

namespace NV {

// Runs a network on one input frame.
class NNetExec : public BufferedNode {
   int inputID;
   int netID;
   int outputID;
   int outputLength;
   // Neuron values of the forward pass, kept between frames.
   std::vector<float> values;

 public:
   NNetExec(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      netID = addInput("NNET");
      outputID = addOutput("OUTPUT");
      outputLength = dereference_cast<int>(parameters.get("OUTPUTLENGTH"));
   }

   void calculate(int, int count, Buffer &out) override {
      ObjectRef netValue = getInput(netID, count);
      ObjectRef inputValue = getInput(inputID, count);
      const Vector<float> &input = object_cast<Vector<float>>(inputValue);
      FFNet &net = object_cast<FFNet>(netValue);
      if (net.getTopo().size() < 2) refuseFor(*this, "The network is empty");
      if (static_cast<std::size_t>(net.getNbInputs()) != input.size())
         refuseFor(*this, "Input length mismatch");
      if (outputLength != net.getNbOutputs())
         refuseFor(*this, "Output length mismatch");
      // Sized before calc gets the bare pointer, since consecutive frames may bring networks with
      // different neuron counts.
      values.resize(net.getNbNeurons());
      const float *result = net.calc(input.data(), values.data(), nullptr);
      Vector<float> *output = Vector<float>::alloc(outputLength);
      // The reference stored in out owns the vector from here on.
      out[count] = ObjectRef(output);
      std::copy(result, result + outputLength, output->begin());
   }
};

static int dummy_initializer_forNNetExec =
    Node::addFactory("NNetExec", new NodeFactory<NNetExec>("NNetExec")) + Node::addXPM("NNetExec", nullptr);

}  // namespace NV
