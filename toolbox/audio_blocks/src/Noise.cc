#include "audio_node.h"
#include "dsp_generate.h"

namespace NV {

// Frames of random samples from the process's rand() sequence, uniform or
// Gaussian with standard deviation SD.
class Noise : public BufferedNode {
   int outputID;
   int length;
   float sd;
   bool uniform = false;
   float width;

 public:
   Noise(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      outputID = addOutput("OUTPUT");
      length = lengthParameter(*this, params, "LENGTH");
      sd = optionalValue<float>(params, "SD").value_or(1.0f);
      if (params.exist("TYPE")) {
         const String &type = object_cast<String>(params.get("TYPE"));
         // TRIANGLE is a known name without a generator: refused here rather
         // than on every frame.
         if (type == "UNIFORM") uniform = true;
         else if (type != "GAUSS") refuseFor(*this, "Unknown function type");
      }
      // The width of a uniform distribution of standard deviation SD: 2 sqrt(3) SD.
      width = static_cast<float>((sd + sd) * 1.7320508075688772);
   }

   void calculate(int, int count, Buffer &out) override {
      RCPtr<Vector<float>> y = newFrame(static_cast<std::size_t>(length));
      if (uniform) dsp::uniformNoise(*y, width);
      else dsp::gaussianNoise(*y, sd);
      out[count] = y;
   }
};

static int dummy_initializer_forNoise =
    Node::addFactory("Noise", new NodeFactory<Noise>("Noise")) + Node::addXPM("Noise", nullptr);

}  // namespace NV
