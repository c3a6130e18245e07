// A chain of trivial buffered nodes pulled frame by frame: the cost of the
// engine's per-node, per-frame path (the lookups, calls and handle copies
// around calculate). node_frame is the time per node per frame.
#include <benchmark/benchmark.h>

#include "Network.h"

using namespace NV;

namespace {

constexpr int chainLength = 100;

// A new frame number every frame, so that nothing is kept from one to the next.
class Source : public BufferedNode {
 public:
   Source(std::string name, const ParameterSet &params) : BufferedNode(std::move(name), params) {
      addOutput("OUTPUT");
   }
   void calculate(int, int count, Buffer &out) override { out[count] = ObjectRef(NetCType<int>::alloc(count)); }
};

class PassOn : public BufferedNode {
   int in;

 public:
   PassOn(std::string name, const ParameterSet &params) : BufferedNode(std::move(name), params) {
      in = addInput("INPUT");
      addOutput("OUTPUT");
   }
   void calculate(int, int count, Buffer &out) override { out[count] = getInput(in, count); }
};

void NodeChain(benchmark::State &state) {
   Network net("MAIN", ParameterSet());
   net.addNode(new Source("node0", ParameterSet()));
   for (int i = 1; i <= chainLength; i++) {
      std::string name = "node" + std::to_string(i);
      net.addNode(new PassOn(name, ParameterSet()));
      net.connect("node" + std::to_string(i - 1), "OUTPUT", name, "INPUT");
   }
   net.declareOutput("OUTPUT", "node" + std::to_string(chainLength), "OUTPUT");
   net.request(0, ParameterSet());
   net.initialize();

   int frame = 0;
   for (auto _ : state) benchmark::DoNotOptimize(net.getOutput(0, frame++));
   state.counters["node_frame"] = benchmark::Counter(
       chainLength, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(NodeChain)->Iterations(100000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
