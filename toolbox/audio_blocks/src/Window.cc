/*
 * Multiplies each input frame by a table of window weights that is built once. The constructor
 * fixes the length, initialize turns the parameters into the table, and calculate only reads it,
 * so initialize has to run before the first frame.
 */
#include <iostream>
#include <vector>

#include "audio_node.h"
#include "dsp_window.h"

namespace NV {

// Multiplies each frame of LENGTH values by a raised-cosine window or slope
// (WINDOW), symmetric unless SYMETRIC is false.
class Window : public FrameNode {
   int length;
   std::vector<float> window;

 public:
   Window(std::string nodeName, const ParameterSet &params) : FrameNode(std::move(nodeName), params) {
      length = lengthParameter(*this, params, "LENGTH");
   }

   void initialize() override {
      BufferedNode::initialize();
      const std::string name = object_cast<String>(parameters.get("WINDOW"));
      const bool symmetric = optionalParameter<bool>(parameters, "SYMETRIC", true);
      // The wrapper makes a refusal thrown while looking up the name or filling the table a
      // failure of this node.
      window = asNodeFailure(*this, [&] { return dsp::makeWindow(dsp::windowTypeFromName(name), length, symmetric); });
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      if (x->size() != window.size()) std::cerr << x->size() << " != " << window.size() << std::endl;
      // The product pairs elements by index, so a 255-value frame against a 256-value window is
      // refused, neither padded nor cut.
      requireFrameSize(*this, *x, window.size(), "Size of input != size of window");
      RCPtr<Vector<float>> y = newFrame(window.size());
      dsp::applyWindow(*x, window, *y);
      out[count] = y;
   }
};

static int dummy_initializer_forWindow =
    Node::addFactory("Window", new NodeFactory<Window>("Window")) + Node::addXPM("Window", nullptr);

}  // namespace NV
