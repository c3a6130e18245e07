/*
 * Keeps a buffer for each output of a node, so that a frame still held is not computed again, and
 * sizes it by how far consumers read ahead and back. Requests widen an output's reach; the widest
 * reach over the outputs, plus what an input needs itself, goes on to the nodes upstream.
 * initialize passes requests on and then makes the buffers, which getOutput needs. The free
 * functions take the node and its cache records as arguments, so a node class with buffers of its
 * own can use them too.
 */
#include "BufferedNode.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <new>
#include <string_view>

#include "node_refusal.h"
#include "set_for_scope.h"

namespace NV {

namespace {

// What one buffer slot costs, whether a frame is in it or not.
constexpr std::size_t slotBytes = sizeof(ObjectRef) + sizeof(int);

constexpr long long mebibyte = 1 << 20;

// The limit of each kind of reach (see maxRequestFrames).
long long reachLimit(const char *key) {
   return std::string_view(key) == "LOOKAHEAD" ? maxRequestFrames : INT_MAX;
}

// Takes long long so that the sum of two int reaches arrives intact and is refused before it is
// narrowed. A negative reach counts as none: -3 gives 0.
int checkedReach(Node &node, long long frames, const char *key) {
   const long long limit = reachLimit(key);
   if (frames > limit)
      node.throw_error(true,
                       std::string(key) + " of " + std::to_string(frames) + " frames is beyond the limit of " +
                           std::to_string(limit),
                       __FILE__, __LINE__);
   return static_cast<int>(std::max(frames, 0LL));
}

[[noreturn]] void outOfMemory(Node &node, const std::string &what) { refuseFor(node, "out of memory: " + what); }

RCPtr<Buffer> makeBuffer(Node &node, const OutputCacheInfo &info) {
   checkedReach(node, info.lookAhead, "LOOKAHEAD");
   checkedReach(node, info.lookBack, "LOOKBACK");
   // Each reach has passed its own limit by now, but their total may still exceed the int that
   // Buffer is constructed with.
   const long long frames = bufferSize(info);
   if (frames > INT_MAX)
      node.throw_error(true,
                       "LOOKAHEAD and LOOKBACK together reach " + std::to_string(frames) +
                           " frames, more than a buffer holds",
                       __FILE__, __LINE__);
   const std::string what = "a buffer of " + std::to_string(frames) + " frames";
   // With frameBytes 0 only the empty slots are counted. This refuses a hopeless size before
   // allocating; the catch below covers an allocation that fails all the same.
   requireMemoryFor(node, frames, 0, what);
   try {
      return RCPtr<Buffer>(new Buffer(static_cast<int>(frames)));
   } catch (const std::bad_alloc &) {
      outOfMemory(node, what);
   }
}

// Raises held to the request's value under key; true when it grew.
bool widen(Node &node, int &held, const ParameterSet &req, const char *key) {
   if (!req.exist(key)) return false;
   int wanted = checkedReach(node, dereference_cast<int>(req.get(key)), key);
   // A reach only grows: with 4 held, a request for 2 changes nothing and one for 6 makes it 6.
   if (wanted <= held) return false;
   held = wanted;
   return true;
}

}  // namespace

std::uint64_t memoryLimit() {
   const long pages = sysconf(_SC_PHYS_PAGES), pageBytes = sysconf(_SC_PAGESIZE);
   // When sysconf cannot tell, the limit starts at UINT64_MAX. A lower soft address-space limit
   // then wins: 8 GiB of memory under an RLIMIT_AS of 2 GiB gives 2 GiB.
   std::uint64_t limit = pages > 0 && pageBytes > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageBytes)
                                                    : UINT64_MAX;
   rlimit space{};
   if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
      limit = std::min<std::uint64_t>(limit, space.rlim_cur);
   return limit;
}

void requireMemoryFor(Node &node, long long frames, std::size_t frameBytes, const std::string &what,
                      std::source_location where) {
   // In long double: frames times the bytes of a long frame may pass 64 bits.
   const long double need = static_cast<long double>(frames) * static_cast<long double>(frameBytes + slotBytes);
   const std::uint64_t limit = memoryLimit();
   if (need <= static_cast<long double>(limit)) return;
   refuseFor(node,
             "out of memory: " + what + " needs at least " +
                 std::to_string(static_cast<unsigned long long>(need / mebibyte)) + " MiB, more than the " +
                 std::to_string(limit / mebibyte) + " MiB this process can have",
             where);
}

bool mergeRequest(Node &node, OutputCacheInfo &info, const ParameterSet &req) {
   // Both calls are made before their answers are combined; joined by || in one expression, a
   // grown look-ahead would keep the look-back from being merged.
   bool ahead = widen(node, info.lookAhead, req, "LOOKAHEAD");
   bool back = widen(node, info.lookBack, req, "LOOKBACK");
   // Until a buffer exists only the reaches are recorded. Later a wider buffer takes its place,
   // and the frames of the old one are not copied over.
   if ((ahead || back) && info.buffer.get()) info.buffer = makeBuffer(node, info);
   return ahead || back;
}

void requestInputs(Node &node, const std::vector<OutputCacheInfo> &outputs,
                   const std::vector<InputCacheInfo> &extra) {
   RequestDepth nesting(node);
   long long ahead = 0, back = 0;
   for (const OutputCacheInfo &info : outputs) {
      ahead = std::max<long long>(ahead, info.lookAhead);
      back = std::max<long long>(back, info.lookBack);
   }
   std::vector<NodeInput> &inputs = node.getInputs();
   for (std::size_t j = 0; j < inputs.size(); j++) {
      if (!inputs[j].node) continue;
      // extra may be shorter than the inputs, or empty. Outputs reaching 2 and 5 ahead, with an
      // input that needs 3 more, send LOOKAHEAD 8.
      InputCacheInfo own = j < extra.size() ? extra[j] : InputCacheInfo{};
      ParameterSet req;
      req.add("LOOKAHEAD", ObjectRef(NetCType<int>::alloc(checkedReach(node, ahead + own.lookAhead, "LOOKAHEAD"))));
      req.add("LOOKBACK", ObjectRef(NetCType<int>::alloc(checkedReach(node, back + own.lookBack, "LOOKBACK"))));
      inputs[j].node->request(inputs[j].outputID, req);
   }
}

void sizeBuffers(Node &node, std::vector<OutputCacheInfo> &outputs) {
   for (OutputCacheInfo &info : outputs) info.buffer = makeBuffer(node, info);
}

void clearBuffers(std::vector<OutputCacheInfo> &outputs) {
   for (OutputCacheInfo &info : outputs)
      if (info.buffer.get()) info.buffer->clear();
}

BufferedNode::BufferedNode(std::string nodeName, const ParameterSet &params)
    : Node(std::move(nodeName), params), inOrder(false), processCount(-1), requesting(false) {}

int BufferedNode::addOutput(const std::string &outputName) {
   int id = Node::addOutput(outputName);
   // outputs is indexed by output id, so each new output adds exactly one record here.
   outputs.emplace_back();
   return id;
}

int BufferedNode::addInput(const std::string &inputName) {
   int id = Node::addInput(inputName);
   inputsCache.emplace_back();
   return id;
}

ObjectRef BufferedNode::getOutput(int output_id, int count) {
   try {
      Buffer &out = *outputs[output_id].buffer;
      if (inOrder) {
         // processCount is the last frame computed, -1 for none. Asking for frame 2 first computes
         // 0, 1 and 2; asking for 1 afterwards skips the loop. The count moves only once calculate
         // has returned, so a frame that throws is tried again on the next call.
         while (processCount < count) {
            FrameInProgress frame(*this, -1, processCount + 1);
            calculate(output_id, processCount + 1, out);
            ++processCount;
         }
      } else if (!out.isValid(count)) {
         FrameInProgress frame(*this, output_id, count);
         calculate(output_id, count, out);
      }
      return out.get(count);
   } catch (BaseException *e) {
      throw chainNodeError(e, this, "Exception caught in BufferedNode::getOutput", __FILE__, __LINE__);
   } catch (const std::bad_alloc &) {
      outOfMemory(*this, "computing frame " + std::to_string(count));
   }
}

// Network::initialize takes consumers first, so along a chain of links the requests of this node's
// readers are merged before its buffers are sized.
void BufferedNode::initialize() {
   Node::initialize();
   passRequestsOn();
   initializeBuffers();
   processCount = -1;
}

void BufferedNode::reset() {
   Node::reset();
   clearBuffers(outputs);
   processCount = -1;
}

void BufferedNode::request(int output_id, const ParameterSet &req) {
   if (!hasOutput(output_id)) throw_error(true, "request for output " + std::to_string(output_id) + ", which does not exist", __FILE__, __LINE__);
   const int ahead = outputs[output_id].lookAhead;
   if (!mergeRequest(*this, outputs[output_id], req)) return;
   // A request that comes round a loop of links while this node passes its
   // own on grows by the loop's reach on every round. Grown only in look-back,
   // the loop reads earlier frames, which the merged reach keeps: stop here.
   // Grown in look-ahead, it reads ever later frames: passed on, it is refused
   // as nesting too deeply.
   if (requesting && outputs[output_id].lookAhead == ahead) return;
   passRequestsOn();
}

void BufferedNode::passRequestsOn() {
   // request tests this mark to recognise a request that comes back while performRequests is still
   // running.
   const SetForScope<bool> mark(requesting, true);
   performRequests();
}

void BufferedNode::initializeBuffers() {
   // Frames computed in order fill every output at once: an output read less
   // far ahead or back must still keep the frames of the farthest-reaching.
   if (inOrder) {
      // Look-backs of 0 and 10 both become 10, and look-aheads are levelled alike. This must
      // precede sizeBuffers, which reads these fields.
      int ahead = 0, back = 0;
      for (const OutputCacheInfo &info : outputs) {
         ahead = std::max(ahead, info.lookAhead);
         back = std::max(back, info.lookBack);
      }
      for (OutputCacheInfo &info : outputs) {
         info.lookAhead = ahead;
         info.lookBack = back;
      }
   }
   sizeBuffers(*this, outputs);
}

void BufferedNode::performRequests() { requestInputs(*this, outputs, inputsCache); }

}  // namespace NV
