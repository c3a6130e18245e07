#ifndef NV_TEST_NODES_H
#define NV_TEST_NODES_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Network.h"
#include "UIDocument.h"

// Small node types for the engine's tests.
namespace NV::test {

inline ObjectRef intValue(int v) { return ObjectRef(NetCType<int>::alloc(v)); }
inline int intOf(const ObjectRef &ref) { return dereference_cast<int>(ref); }

// A request as the engine sends it; -1 leaves a key out.
inline ParameterSet reach(int ahead, int back) {
   ParameterSet req;
   if (ahead >= 0) req.add("LOOKAHEAD", intValue(ahead));
   if (back >= 0) req.add("LOOKBACK", intValue(back));
   return req;
}

// What a runner does: request every output, then initialise.
inline void start(Network &net) {
   for (int k = 0; net.hasOutput(k); k++) net.request(k, ParameterSet());
   net.initialize();
}

// Buffered node types that let tests see their cache records.
class TestBufferedNode : public BufferedNode {
 public:
   using BufferedNode::BufferedNode;
   const OutputCacheInfo &cache(int output_id = 0) const { return outputs[output_id]; }
};

// Its frame number as an int; remembers which frames it computed.
class Counter : public TestBufferedNode {
 public:
   std::vector<int> computed;
   Counter(std::string name, const ParameterSet &params) : TestBufferedNode(std::move(name), params) {
      addOutput("OUTPUT");
   }
   void calculate(int, int count, Buffer &out) override {
      computed.push_back(count);
      out[count] = intValue(count);
   }
};

// INPUT to OUTPUT unchanged; "LOOKAHEAD" and "LOOKBACK" parameters set how far
// around count it says it reads its input.
class PassOn : public TestBufferedNode {
   int in;

 public:
   PassOn(std::string name, const ParameterSet &params) : TestBufferedNode(std::move(name), params) {
      in = addInput("INPUT");
      addOutput("OUTPUT");
      if (params.exist("LOOKAHEAD")) inputsCache[in].lookAhead = dereference_cast<int>(params.get("LOOKAHEAD"));
      if (params.exist("LOOKBACK")) inputsCache[in].lookBack = dereference_cast<int>(params.get("LOOKBACK"));
   }
   void calculate(int, int count, Buffer &out) override { out[count] = getInput(in, count); }
};

// The int sum of inputs A and B.
class Add : public TestBufferedNode {
   int a, b;

 public:
   Add(std::string name, const ParameterSet &params) : TestBufferedNode(std::move(name), params) {
      a = addInput("A");
      b = addInput("B");
      addOutput("OUTPUT");
   }
   void calculate(int, int count, Buffer &out) override {
      out[count] = intValue(intOf(getInput(a, count)) + intOf(getInput(b, count)));
   }
};

// Whether VALUE is below LIMIT, as the shared flags.
class LessThan : public TestBufferedNode {
   int value, limit;

 public:
   LessThan(std::string name, const ParameterSet &params) : TestBufferedNode(std::move(name), params) {
      value = addInput("VALUE");
      limit = addInput("LIMIT");
      addOutput("OUTPUT");
   }
   void calculate(int, int count, Buffer &out) override {
      out[count] = intOf(getInput(value, count)) < intOf(getInput(limit, count)) ? TrueObject : FalseObject;
   }
};

// A running sum of its input: reads its own output one frame back, so it is
// computed in order.
class RunningSum : public TestBufferedNode {
   int in;

 public:
   std::vector<int> computed;
   RunningSum(std::string name, const ParameterSet &params) : TestBufferedNode(std::move(name), params) {
      in = addInput("INPUT");
      addOutput("OUTPUT");
      inOrder = true;
   }
   void initialize() override {
      outputs[0].lookBack += 1;
      BufferedNode::initialize();
   }
   void calculate(int, int count, Buffer &out) override {
      computed.push_back(count);
      int previous = count > 0 ? intOf(out.get(count - 1)) : 0;
      out[count] = intValue(previous + intOf(getInput(in, count)));
   }
};

// Its INPUT one frame late, 0 at frame 0: a loop of links through it reads
// an earlier frame.
class Previous : public TestBufferedNode {
   int in;

 public:
   Previous(std::string name, const ParameterSet &params) : TestBufferedNode(std::move(name), params) {
      in = addInput("INPUT");
      addOutput("OUTPUT");
      inputsCache[in].lookBack = 1;
   }
   void calculate(int, int count, Buffer &out) override {
      out[count] = count > 0 ? getInput(in, count - 1) : intValue(0);
   }
};

// Fails on frame BAD with a NodeException of its own.
class FailAt : public TestBufferedNode {
   int bad;

 public:
   FailAt(std::string name, const ParameterSet &params)
       : TestBufferedNode(std::move(name), params), bad(dereference_cast<int>(params.get("BAD"))) {
      addOutput("OUTPUT");
   }
   void calculate(int, int count, Buffer &out) override {
      if (count == bad) throw new NodeException(this, "broken frame", "fail.cc", 7);
      out[count] = intValue(count);
   }
};

// INPUT to OUTPUT unchanged, reading the frame AHEAD frames later first (and
// saying so in its request).
class ReadAhead : public TestBufferedNode {
   int in;
   int ahead;

 public:
   ReadAhead(std::string name, const ParameterSet &params)
       : TestBufferedNode(std::move(name), params), ahead(dereference_cast<int>(params.get("AHEAD"))) {
      in = addInput("INPUT");
      addOutput("OUTPUT");
      inputsCache[in].lookAhead = ahead;
   }
   void calculate(int, int count, Buffer &out) override {
      getInput(in, count + ahead);
      out[count] = getInput(in, count);
   }
};

// A plain source that logs the requests it receives, as (look-ahead,
// look-back) with -1 for a missing key; its value is the frame number.
class RequestLog : public Node {
 public:
   std::vector<std::pair<int, int>> received;
   RequestLog(std::string name, const ParameterSet &params) : Node(std::move(name), params) { addOutput("OUTPUT"); }
   ObjectRef getOutput(int, int count) override { return intValue(count); }
   void request(int, const ParameterSet &req) override {
      auto value = [&](const char *key) { return req.exist(key) ? intOf(req.get(key)) : -1; };
      received.emplace_back(value("LOOKAHEAD"), value("LOOKBACK"));
   }
};

// A plain node that sends the requests it is given to its input from
// initialize, and answers its input delayed by the largest look-back among
// them (reading the newest frame first).
class Asker : public Node {
   int in;
   std::vector<ParameterSet> requests;
   int delay = 0;

 public:
   Asker(std::string name, std::vector<ParameterSet> _requests)
       : Node(std::move(name), ParameterSet()), requests(std::move(_requests)) {
      in = addInput("INPUT");
      addOutput("OUTPUT");
      for (const ParameterSet &req : requests)
         if (req.exist("LOOKBACK")) delay = std::max(delay, intOf(req.get("LOOKBACK")));
   }
   void initialize() override {
      Node::initialize();
      for (const ParameterSet &req : requests) inputs[in].node->request(inputs[in].outputID, req);
   }
   ObjectRef getOutput(int, int count) override {
      getInput(in, count);
      return count >= delay ? getInput(in, count - delay) : nilObject;
   }
};

// Registers the node types that documents in tests and fuzz targets use,
// under "Test" and the class name; once per process.
inline void registerTestNodeTypes() {
   static const bool registered = [] {
      Node::addFactory("TestCounter", new NodeFactory<Counter>("TestCounter"));
      Node::addFactory("TestPassOn", new NodeFactory<PassOn>("TestPassOn"));
      Node::addFactory("TestReadAhead", new NodeFactory<ReadAhead>("TestReadAhead"));
      Node::addFactory("TestAdd", new NodeFactory<Add>("TestAdd"));
      Node::addFactory("TestLessThan", new NodeFactory<LessThan>("TestLessThan"));
      Node::addFactory("TestRunningSum", new NodeFactory<RunningSum>("TestRunningSum"));
      Node::addFactory("TestFailAt", new NodeFactory<FailAt>("TestFailAt"));
      Node::addFactory("TestPrevious", new NodeFactory<Previous>("TestPrevious"));
      return true;
   }();
   (void)registered;
}

// A document of the given content (parameters and networks), which may use
// the node types above.
inline std::unique_ptr<UIDocument> loadedDocument(const std::string &body) {
   registerTestNodeTypes();
   auto doc = std::make_unique<UIDocument>("test.n");
   const std::string text = "<Document version=\"1\">" + body + "</Document>";
   doc->loadFromMemory(text.data(), static_cast<int>(text.size()));
   return doc;
}

// A network "count" that counts 0, 1, ... while the count is below limit, as
// an iterator; its output LAST is the last count. Its links are 11 (counter
// to comparison) and 12 (limit to comparison).
inline std::string countingLoop(int limit) {
   return R"(
  <Network name="count" type="iterator">
    <Node name="c" type="TestCounter"/>
    <Node name="limit" type="Constant"><Parameter name="VALUE" type="int" value=")" +
          std::to_string(limit) + R"("/></Node>
    <Node name="less" type="TestLessThan"/>
    <Link id="11" from="c" output="OUTPUT" to="less" input="VALUE"/>
    <Link id="12" from="limit" output="VALUE" to="less" input="LIMIT"/>
    <NetTerminal kind="output" node="c" terminal="OUTPUT" name="LAST"/>
    <NetTerminal kind="condition" node="less" terminal="OUTPUT" name="GO"/>
  </Network>)";
}

// A network "double" whose input X feeds three inner inputs; its outputs
// are SUM (X + X) and SAME (X), in that order.
inline std::string doubling() {
   return R"(
  <Network name="double" type="plain">
    <Node name="add" type="TestAdd"/>
    <Node name="same" type="TestPassOn"/>
    <NetTerminal kind="input" node="add" terminal="A" name="X"/>
    <NetTerminal kind="input" node="add" terminal="B" name="X"/>
    <NetTerminal kind="input" node="same" terminal="INPUT" name="X"/>
    <NetTerminal kind="output" node="add" terminal="OUTPUT" name="SUM"/>
    <NetTerminal kind="output" node="same" terminal="OUTPUT" name="SAME"/>
  </Network>)";
}

}  // namespace NV::test

#endif
