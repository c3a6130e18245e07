/*
 * Pads each frame with context from both sides. The constructor and initialize request one frame
 * of context each way, and calculate fetches the three frames and leaves the assembly to
 * dsp::overlapFrame.
 */
#include "audio_node.h"
#include "dsp_assembly.h"

namespace NV {

// Widens every frame to OUTPUTLENGTH with the end of the previous frame and
// the start of the next one.
class Overlap : public FrameNode {
   int length;

   void readOneAround() {
      inputsCache[inputID].lookAhead = 1;
      inputsCache[inputID].lookBack = 1;
   }

 public:
   Overlap(std::string nodeName, const ParameterSet &params)
       : FrameNode(std::move(nodeName), params), length(lengthParameter(*this, params, "OUTPUTLENGTH", 0)) {
      readOneAround();
   }

   void initialize() override {
      // Sets the reach back to one frame each way before the base class initialises, whatever it
      // was changed to since construction.
      readOneAround();
      BufferedNode::initialize();
   }

   void calculate(int, int count, Buffer &out) override {
      const InputFrame x(getInput(inputID, count));
      const NeighbourFrame prev = count > 0 ? NeighbourFrame(getInput(inputID, count - 1)) : NeighbourFrame();
      // Output frame count therefore depends on input frame count + 1.
      const InputFrame next(getInput(inputID, count + 1));
      RCPtr<Vector<float>> y = newFrame(static_cast<std::size_t>(length));
      // Frame 0 passes nullopt, which keeps a missing neighbour distinct from an empty one.
      asNodeFailure(*this, [&] { dsp::overlapFrame(count > 0 ? dsp::Neighbour(*prev) : std::nullopt, *x, *next, *y); });
      out[count] = y;
   }
};

static int dummy_initializer_forOverlap =
    Node::addFactory("Overlap", new NodeFactory<Overlap>("Overlap")) + Node::addXPM("Overlap", nullptr);

}  // namespace NV
