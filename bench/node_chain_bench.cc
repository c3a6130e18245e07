// A chain of trivial buffered nodes pulled frame by frame: the cost of the
// engine's per-node, per-frame path (the lookups, calls and handle copies
// around calculate). node_frame is the time per node per frame. The same chain
// built from a document adds a probe node on every link: watched or not.
#include <benchmark/benchmark.h>

#include <memory>

#include "Network.h"
#include "UIDocument.h"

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

static int registered = Node::addFactory("BenchSource", new NodeFactory<Source>("BenchSource")) +
                        Node::addFactory("BenchPassOn", new NodeFactory<PassOn>("BenchPassOn"));

void pull(benchmark::State &state, Network &net) {
   net.request(0, ParameterSet());
   net.initialize();
   int frame = 0;
   for (auto _ : state) benchmark::DoNotOptimize(net.getOutput(0, frame++));
   state.counters["node_frame"] = benchmark::Counter(
       chainLength, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void NodeChain(benchmark::State &state) {
   Network net("MAIN", ParameterSet());
   net.addNode(new Source("node0", ParameterSet()));
   for (int i = 1; i <= chainLength; i++) {
      std::string name = "node" + std::to_string(i);
      net.addNode(new PassOn(name, ParameterSet()));
      net.connect("node" + std::to_string(i - 1), "OUTPUT", name, "INPUT");
   }
   net.declareOutput("OUTPUT", "node" + std::to_string(chainLength), "OUTPUT");
   pull(state, net);
}

class Quiet : public UIObserverIF {
 public:
   void notify(ObjectRef value, int) override { benchmark::DoNotOptimize(value.get()); }
};

// state.range(0): whether an observer watches every link.
void DocumentChain(benchmark::State &state) {
   std::string text = R"(<Document version="1"><Network name="MAIN" type="plain"><Node name="node0" type="BenchSource"/>)";
   for (int i = 1; i <= chainLength; i++) {
      const std::string id = std::to_string(i), previous = std::to_string(i - 1);
      text += "<Node name=\"node" + id + "\" type=\"BenchPassOn\"/><Link id=\"" + id + "\" from=\"node" + previous +
              "\" output=\"OUTPUT\" to=\"node" + id + "\" input=\"INPUT\"/>";
   }
   text += "<NetTerminal kind=\"output\" node=\"node" + std::to_string(chainLength) +
           R"(" terminal="OUTPUT" name="OUTPUT"/></Network></Document>)";
   UIDocument doc("chain.n");
   doc.loadFromMemory(text.data(), static_cast<int>(text.size()));
   ProbeDictionary dictionary;
   doc.setProbeDictionary(dictionary);
   std::unique_ptr<Network> net(doc.build("MAIN", ParameterSet()));
   Quiet observer;
   if (state.range(0))
      for (int id = 1; id <= chainLength; id++) dictionary.connect(id, &observer);
   pull(state, *net);
}

}  // namespace

BENCHMARK(NodeChain)->Iterations(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(DocumentChain)->Arg(0)->Arg(1)->Iterations(100000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
