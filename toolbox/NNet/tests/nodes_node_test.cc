#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Network.h"
#include "UINodeRepository.h"
#include "Vector.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

namespace {

// Loads libneuralnet.tlb once (never unloaded: the engine keeps its
// factories) and answers the node types it registered, in name order.
const std::vector<std::string> &toolboxTypes() {
   static const std::vector<std::string> added = [] {
      const std::vector<std::string> before = Node::nodeTypeNames();
      if (!dlopen(NNET_TOOLBOX_DIR "/libneuralnet.tlb", RTLD_NOW | RTLD_LOCAL)) throw std::runtime_error(dlerror());
      const std::vector<std::string> after = Node::nodeTypeNames();
      std::vector<std::string> types;
      std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(types));
      return types;
   }();
   return added;
}

ObjectRef floats(const std::vector<float> &values) {
   auto *v = new Vector<float>(values.size());
   std::copy(values.begin(), values.end(), v->begin());
   return ObjectRef(v);
}

ObjectRef patterns(const std::vector<std::vector<float>> &rows) {
   auto *list = new Vector<ObjectRef>;
   for (const auto &row : rows) list->push_back(floats(row));
   return ObjectRef(list);
}

// The same object at every frame.
class Source : public Node {
   ObjectRef value;

 public:
   Source(const std::string &name, ObjectRef _value) : Node(name, ParameterSet()), value(std::move(_value)) {
      addOutput("OUTPUT");
   }
   ObjectRef getOutput(int, int) override { return value; }
};

// One node of the given type fed by sources; its first output is the network's.
class Rig {
   Network net{"MAIN", ParameterSet()};

 public:
   Rig(const std::string &type, const std::vector<std::pair<std::string, ObjectRef>> &params,
       const std::vector<std::pair<std::string, ObjectRef>> &inputs) {
      toolboxTypes();
      ParameterSet set;
      for (const auto &[name, value] : params) set.add(name, value);
      net.addNode(type, "node", set);
      for (const auto &[input, value] : inputs) {
         net.addNode(new Source("source " + input, value));
         net.connect("source " + input, "OUTPUT", "node", input);
      }
      net.declareOutput("OUTPUT", "node", "OUTPUT");
      net.request(0, ParameterSet());
      net.initialize();
   }
   ObjectRef out(int count = 0) { return net.getOutput(0, count); }
};

ObjectRef text(const std::string &s) { return ObjectRef(new String(s)); }
ObjectRef integer(int v) { return ObjectRef(NetCType<int>::alloc(v)); }

const std::vector<std::vector<float>> trainIn{{0, 1, 2}, {1, 0, 2}, {2, 2, 0}, {1, 1, 1}};
const std::vector<std::vector<float>> trainOut{{1, 0}, {0, 1}, {1, 1}, {0, 0}};

ObjectRef initNet(const std::vector<std::vector<float>> &in = trainIn,
                  const std::vector<std::vector<float>> &out = trainOut) {
   Rig rig("NNetInit",
           {{"TOPO", text("<Vector<int> 3 4 2 >")},
            {"FUNCTIONS", text("<Vector<string> tansig sigmoid>")},
            {"RAND_SEED", integer(5)}},
           {{"TRAIN_IN", patterns(in)}, {"TRAIN_OUT", patterns(out)}});
   return rig.out();
}

ObjectRef exec(const ObjectRef &net, int outputLength, const std::vector<float> &input) {
   Rig rig("NNetExec", {{"OUTPUTLENGTH", integer(outputLength)}}, {{"INPUT", floats(input)}, {"NNET", net}});
   return rig.out();
}

// f must fail with a NodeException of the rig's node carrying message.
template <class F>
void expectRefused(F &&f, const std::string &message) {
   const std::string thrown = thrownText(std::forward<F>(f));
   EXPECT_NE(thrown.find(message), std::string::npos) << thrown;
}

}  // namespace

TEST(NNetToolbox, RegistrationAndDescriptors) {
   EXPECT_EQ(toolboxTypes(), (std::vector<std::string>{"NNetExec", "NNetInit"}));
   for (const char *type : {"FFLayer", "Vector<FFLayer>", "Vector<FFLayer*>", "Vector<RCPtr<FFLayer>>", "FFNet",
                            "Vector<FFNet*>", "Vector<RCPtr<FFNet>>"})
      EXPECT_EQ(Object::newObject(type)->className(), type);
   UINodeRepository::Scan(std::vector<std::string>{NNET_TOOLBOX_DIR});
   EXPECT_EQ(checkNodeDescriptors(toolboxTypes()), std::vector<std::string>{});
   UINodeRepository::Scan(std::vector<std::string>{});
}

TEST(NNetToolbox, InitThenExec) {
   ObjectRef net = initNet();
   EXPECT_EQ(print(net).substr(0, 36), "<FFNet \n<topo <Vector<int> 3 4 2 > >");
   // The same seed and data give the same network.
   EXPECT_EQ(print(initNet()), print(net));

   const Vector<float> &out = object_cast<Vector<float>>(exec(net, 2, {1, 2, 3}));
   ASSERT_EQ(out.size(), 2u);
   for (float y : out) EXPECT_TRUE(y > 0 && y < 1) << y;

   expectRefused([&] { exec(net, 1, {1, 2, 3}); }, "Output length mismatch");
   expectRefused([&] { exec(net, 2, {1, 2, 3, 4}); }, "Input length mismatch");
   expectRefused([&] { exec(floats({1}), 2, {1, 2, 3}); }, "Cast error");
}

TEST(NNetToolbox, InitRefusesMisfitTrainingSets) {
   expectRefused([&] { initNet(trainIn, {{1, 0}}); }, "TRAIN_IN holds 4 patterns and TRAIN_OUT 1");
   expectRefused([&] { initNet({}, {}); }, "The training set is empty");
   expectRefused([&] { initNet({{0, 1, 2}, {1, 0}}, {{1, 0}, {0, 1}}); }, "TRAIN_IN pattern 1 holds 2 values, the network needs 3");
   expectRefused([&] { initNet({{0, 1, 2}}, {{1}}); }, "TRAIN_OUT pattern 0 holds 1 values, the network needs 2");
   expectRefused(
       [&] {
          Rig("NNetInit", {{"TOPO", text("<Vector<int> 3 2 >")}, {"FUNCTIONS", text("<Vector<string> relu>")}}, {});
       },
       "unknown activation function: relu");
}

// A document trains nothing yet: it builds a network from a saved training
// set and runs it on every frame. Two runs print the same, and the printed
// network reads back to the same text.
TEST(NNetToolbox, DocumentRunsReproducibly) {
   const std::filesystem::path dir = testing::TempDir() + "nnet_doc_" + std::to_string(getpid());
   std::filesystem::create_directories(dir);
   std::ofstream(dir / "in.txt") << print(patterns(trainIn)) << "\n";
   std::ofstream(dir / "out.txt") << print(patterns(trainOut)) << "\n";
   const std::string doc = R"(<?xml version="1.0" encoding="UTF-8"?>
<Document version="1" category="" connectionPort="0">
  <Network name="MAIN" type="plain">
    <Node name="in" type="Load"><Parameter name="FILENAME" type="string" value=")" + (dir / "in.txt").string() + R"("/></Node>
    <Node name="out" type="Load"><Parameter name="FILENAME" type="string" value=")" + (dir / "out.txt").string() + R"("/></Node>
    <Node name="init" type="NNetInit">
      <Parameter name="TOPO" type="string" value="&lt;Vector&lt;int&gt; 3 4 2 &gt;"/>
      <Parameter name="FUNCTIONS" type="string" value="&lt;Vector&lt;string&gt; tansig lin&gt;"/>
      <Parameter name="RAND_SEED" type="int" value="42"/>
    </Node>
    <Node name="walk" type="walk"/>
    <Link id="1" from="in" output="OUTPUT" to="init" input="TRAIN_IN"/>
    <Link id="2" from="out" output="OUTPUT" to="init" input="TRAIN_OUT"/>
    <Link id="3" from="init" output="OUTPUT" to="walk" input="NNET"/>
    <Link id="4" from="in" output="OUTPUT" to="walk" input="FRAMES"/>
    <NetTerminal kind="output" node="init" terminal="OUTPUT" name="NET"/>
    <NetTerminal kind="output" node="walk" terminal="OUT" name="OUT"/>
  </Network>
  <Network name="walk" type="iterator">
    <Node name="frames" type="Sequence"/>
    <Node name="exec" type="NNetExec"><Parameter name="OUTPUTLENGTH" type="int" value="2"/></Node>
    <Node name="save" type="Save"><Parameter name="FILENAME" type="string" value=")" + (dir / "outputs.txt").string() + R"("/></Node>
    <Link id="5" from="frames" output="OUTPUT" to="exec" input="INPUT"/>
    <Link id="6" from="exec" output="OUTPUT" to="save" input="INPUT"/>
    <NetTerminal kind="input" node="frames" terminal="INPUT" name="FRAMES"/>
    <NetTerminal kind="input" node="exec" terminal="NNET" name="NNET"/>
    <NetTerminal kind="output" node="save" terminal="OUTPUT" name="OUT"/>
    <NetTerminal kind="condition" node="frames" terminal="NOT_END" name="GO"/>
  </Network>
</Document>
)";
   std::ofstream(dir / "doc.n") << doc;

   auto run = [&] {
      const std::string command = "NORVANE_ANNOUNCE_ADDRESS=127.0.0.1 NORVANE_PATH=" NORVANE_TOOLBOX_ROOT " " QTVANE_PROGRAM
                                  " " + (dir / "doc.n").string() + " 2>/dev/null";
      std::string printed;
      std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
      char buffer[4096];
      for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) printed.append(buffer, n);
      std::ifstream saved(dir / "outputs.txt");
      return std::pair{printed, std::string(std::istreambuf_iterator<char>(saved), {})};
   };
   const auto [first, firstOutputs] = run();
   const auto [second, secondOutputs] = run();
   EXPECT_EQ(first, second);
   EXPECT_EQ(firstOutputs, secondOutputs);
   EXPECT_EQ(std::count(firstOutputs.begin(), firstOutputs.end(), '\n'), 4) << firstOutputs;

   toolboxTypes();
   const std::size_t at = first.find("<FFNet");
   ASSERT_NE(at, std::string::npos) << first;
   const std::string printedNet = print(parse(first.substr(at)));
   EXPECT_NE(first.find(printedNet), std::string::npos);
   // The same network with its items the other way round.
   const std::size_t layers = printedNet.find("<layers"), end = printedNet.rfind(">\n");
   const std::string reordered =
       "<FFNet " + printedNet.substr(layers, end - layers) + printedNet.substr(8, layers - 8) + ">";
   EXPECT_EQ(print(parse(reordered)), printedNet);
   std::filesystem::remove_all(dir);
}
