#ifndef NV_BUFFERED_NODE_H
#define NV_BUFFERED_NODE_H

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>
#include <vector>

#include "Buffer.h"
#include "Node.h"

namespace NV {

// One output of a buffered node: its frames and how far around the frame being
// computed its consumers read it. A node that reads its own past output adds
// to lookBack in initialize, before calling BufferedNode::initialize.
struct OutputCacheInfo {
   RCPtr<Buffer> buffer;
   int lookAhead = 0;
   int lookBack = 0;
};

// How many frames after and before count a node reads of one input; set in the
// node's constructor and sent upstream as requests.
struct InputCacheInfo {
   int lookAhead = 0;
   int lookBack = 0;
};

// A node that keeps its recent frames, one Buffer per output, and computes a
// missing frame with calculate(), which stores the frame's value with
// out[count] = value (and may fill other outputs' buffers the same way).
//
// Requests merge by maximum per output; when one grows, the node passes on to
// each input the widest reach of its outputs plus that input's own cache.
// initialize() passes on its requests and sizes the buffers to
// lookAhead + lookBack + 1 frames; a request that grows after that re-sizes.
// A request that comes back round a loop of links grown only in look-back is
// kept but not passed on again.
//
// With the in-order flag set (in the constructor), every frame from the one
// after processCount up to the one asked for is computed in turn; processCount
// is the last frame computed, -1 before the first and after reset(). All its
// outputs' buffers then have the reach of the farthest-reaching one.
//
// Each calculate is marked as a FrameInProgress (an in-order node's under
// output -1), so that a frame that depends on itself through a loop of links
// is refused. A loop through a node that reads an earlier frame asks for
// other frames, and runs.
//
// Whatever BaseException passes getOutput is chained with a NodeException for
// this node, "Exception caught in BufferedNode::getOutput". Memory that runs
// out while a frame is computed is a NodeException of the node computing it.
class BufferedNode : public Node {
 protected:
   std::vector<OutputCacheInfo> outputs;
   std::vector<InputCacheInfo> inputsCache;
   bool inOrder;
   int processCount;

 public:
   BufferedNode(std::string nodeName, const ParameterSet &params);

   int addOutput(const std::string &outputName) override;
   int addInput(const std::string &inputName) override;
   ObjectRef getOutput(int output_id, int count) override;
   void initialize() override;
   void reset() override;
   void request(int output_id, const ParameterSet &req) override;

   virtual void calculate(int output_id, int count, Buffer &out) = 0;
   // (Re)makes every output's buffer, sized from its requests.
   virtual void initializeBuffers();
   // Sends the node's reach to every connected input.
   virtual void performRequests();

 private:
   // Whether performRequests is under way, so that a request that comes
   // round a loop of links can be told apart.
   bool requesting;

   // performRequests, marked as under way.
   void passRequestsOn();
};

// Look-ahead beyond this many frames is refused: a node computes that far
// ahead before it answers. Toolboxes bound their LOOKAHEAD and LOOKBACK
// parameters by it too. Look-back may reach as far as an int frame count,
// memory permitting: a fixed delay keeps whatever it reaches back over.
constexpr int maxRequestFrames = 1 << 20;

// The memory this process can have: the machine's, or less under an
// address-space limit.
std::uint64_t memoryLimit();
// Refuses for node, as running out of memory, keeping frames frames of
// frameBytes each (besides their buffer slots) when that needs more than
// memoryLimit(); what names them ("a buffer of 5 frames"). Checked before the
// buffers are made, so that an impossible reach fails at once rather than
// after growing for a while.
void requireMemoryFor(Node &node, long long frames, std::size_t frameBytes, const std::string &what,
                      std::source_location where = std::source_location::current());

// Folds a request into an output's record; true when a value grew. A buffer
// that exists already is re-sized to the new reach.
bool mergeRequest(Node &node, OutputCacheInfo &info, const ParameterSet &req);
// Sends every connected input of node the widest reach of outputs, plus that
// input's entry of extra when there is one.
void requestInputs(Node &node, const std::vector<OutputCacheInfo> &outputs,
                   const std::vector<InputCacheInfo> &extra);
// Makes every output's buffer, bufferSize frames long.
void sizeBuffers(Node &node, std::vector<OutputCacheInfo> &outputs);
// Empties the buffers that exist, as at the start of the stream.
void clearBuffers(std::vector<OutputCacheInfo> &outputs);
// The frames an output's buffer must hold.
inline long long bufferSize(const OutputCacheInfo &info) { return 1LL + info.lookAhead + info.lookBack; }

}  // namespace NV

#endif
