#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Network.h"
#include "Vector.h"
#include "document_rig.h"
#include "nvtest.h"
#include "plugin.h"

using namespace NV;
using namespace NV::test;

namespace {

ObjectRef patterns(const std::vector<std::vector<float>> &rows) {
   auto *list = new Vector<ObjectRef>;
   for (const auto &row : rows) list->push_back(floats(row));
   return ObjectRef(list);
}

// A one-node rig over the plug-in's types, each input holding one value for
// every frame.
class Rig : public ToolboxRig {
   using Entries = std::vector<std::pair<std::string, ObjectRef>>;

   static ParameterSet parameterSet(const Entries &params) {
      ParameterSet set;
      for (const auto &[name, value] : params) set.add(name, value);
      return set;
   }
   static Inputs held(const Entries &inputs) {
      Inputs each;
      for (const auto &[input, value] : inputs) each.push_back({input, {value}});
      return each;
   }

 public:
   Rig(const std::string &type, const Entries &params, const Entries &inputs)
       : ToolboxRig(type, parameterSet(params), held(inputs)) {}
   ObjectRef out() { return ToolboxRig::out(0); }
};

const std::vector<std::vector<float>> trainIn{{0, 1, 2}, {1, 0, 2}, {2, 2, 0}, {1, 1, 1}};
const std::vector<std::vector<float>> trainOut{{1, 0}, {0, 1}, {1, 1}, {0, 0}};

ObjectRef initNet(const std::vector<std::vector<float>> &in = trainIn,
                  const std::vector<std::vector<float>> &out = trainOut) {
   Rig rig("NNetInit",
           {{"TOPO", textObject("<Vector<int> 3 4 2 >")},
            {"FUNCTIONS", textObject("<Vector<string> tansig sigmoid>")},
            {"RAND_SEED", intObject(5)}},
           {{"TRAIN_IN", patterns(in)}, {"TRAIN_OUT", patterns(out)}});
   return rig.out();
}

ObjectRef exec(const ObjectRef &net, int outputLength, const std::vector<float> &input) {
   Rig rig("NNetExec", {{"OUTPUTLENGTH", intObject(outputLength)}}, {{"INPUT", floats(input)}, {"NNET", net}});
   return rig.out();
}

// f must fail with an exception carrying message.
template <class F>
void expectFailure(F &&f, const std::string &message) {
   const std::string thrown = thrownText(std::forward<F>(f));
   EXPECT_NE(thrown.find(message), std::string::npos) << thrown;
}

}  // namespace

TEST(NNetToolbox, InitThenExec) {
   ObjectRef net = initNet();
   EXPECT_EQ(print(net).substr(0, 36), "<FFNet \n<topo <Vector<int> 3 4 2 > >");
   // The same seed and data give the same network.
   EXPECT_EQ(print(initNet()), print(net));

   const Vector<float> &out = object_cast<Vector<float>>(exec(net, 2, {1, 2, 3}));
   ASSERT_EQ(out.size(), 2u);
   for (float y : out) EXPECT_TRUE(y > 0 && y < 1) << y;

   expectFailure([&] { exec(net, 1, {1, 2, 3}); }, "Output length mismatch");
   expectFailure([&] { exec(net, 2, {1, 2, 3, 4}); }, "Input length mismatch");
   expectFailure([&] { exec(floats({1}), 2, {1, 2, 3}); }, "Cast error");
}

TEST(NNetToolbox, InitRefusesMisfitTrainingSets) {
   expectFailure([&] { initNet(trainIn, {{1, 0}}); }, "TRAIN_IN holds 4 patterns and TRAIN_OUT 1");
   expectFailure([&] { initNet({}, {}); }, "The training set is empty");
   expectFailure([&] { initNet({{0, 1, 2}, {1, 0}}, {{1, 0}, {0, 1}}); }, "TRAIN_IN pattern 1 holds 2 values, the network needs 3");
   expectFailure([&] { initNet({{0, 1, 2}}, {{1}}); }, "TRAIN_OUT pattern 0 holds 1 values, the network needs 2");
   expectFailure(
       [&] {
          Rig("NNetInit", {{"TOPO", textObject("<Vector<int> 3 2 >")}, {"FUNCTIONS", textObject("<Vector<string> relu>")}}, {});
       },
       "unknown activation function: relu");
}

namespace {

// A document that builds a network from saved training data, passes it
// through the optional trainer node (named "train") and runs it on every
// training input, saving the outputs in dir/outputs.txt.
std::string walkDocument(const std::filesystem::path &dir, const std::vector<std::vector<float>> &in,
                         const std::vector<std::vector<float>> &out, const std::string &topo,
                         const std::string &functions, int outputLength, const std::string &trainer = "",
                         int seed = 42) {
   std::ofstream(dir / "in.txt") << print(patterns(in)) << "\n";
   std::ofstream(dir / "out.txt") << print(patterns(out)) << "\n";
   const std::string netSource = trainer.empty() ? "init" : "train";
   std::string links = trainer.empty() ? "" : R"(
    <Link id="7" from="init" output="OUTPUT" to="train" input="NNET"/>
    <Link id="8" from="in" output="OUTPUT" to="train" input="TRAIN_IN"/>
    <Link id="9" from="out" output="OUTPUT" to="train" input="TRAIN_OUT"/>)";
   return R"(<?xml version="1.0" encoding="UTF-8"?>
<Document version="1" category="" connectionPort="0">
  <Network name="MAIN" type="plain">
    <Node name="in" type="Load"><Parameter name="FILENAME" type="string" value=")" + (dir / "in.txt").string() + R"("/></Node>
    <Node name="out" type="Load"><Parameter name="FILENAME" type="string" value=")" + (dir / "out.txt").string() + R"("/></Node>
    <Node name="init" type="NNetInit">
      <Parameter name="TOPO" type="string" value="&lt;Vector&lt;int&gt; )" + topo + R"( &gt;"/>
      <Parameter name="FUNCTIONS" type="string" value="&lt;Vector&lt;string&gt; )" + functions + R"(&gt;"/>
      <Parameter name="RAND_SEED" type="int" value=")" + std::to_string(seed) + R"("/>
    </Node>)" + trainer + R"(
    <Node name="walk" type="walk"/>
    <Link id="1" from="in" output="OUTPUT" to="init" input="TRAIN_IN"/>
    <Link id="2" from="out" output="OUTPUT" to="init" input="TRAIN_OUT"/>
    <Link id="3" from=")" + netSource + R"(" output="OUTPUT" to="walk" input="NNET"/>
    <Link id="4" from="in" output="OUTPUT" to="walk" input="FRAMES"/>)" + links + R"(
    <NetTerminal kind="output" node=")" + netSource + R"(" terminal="OUTPUT" name="NET"/>
    <NetTerminal kind="output" node="walk" terminal="OUT" name="OUT"/>
  </Network>
  <Network name="walk" type="iterator">
    <Node name="frames" type="Sequence"/>
    <Node name="exec" type="NNetExec"><Parameter name="OUTPUTLENGTH" type="int" value=")" + std::to_string(outputLength) + R"("/></Node>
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
}

// Runs a document with qtvane; answers what it printed on standard output
// and the saved outputs.
std::pair<std::string, std::string> runInFolder(const std::filesystem::path &dir, const std::string &doc) {
   std::ofstream(dir / "doc.n") << doc;
   const DocumentRun run = runRunner((dir / "doc.n").string(), NORVANE_TOOLBOX_ROOT);
   std::ifstream saved(dir / "outputs.txt");
   return {run.out, std::string(std::istreambuf_iterator<char>(saved), {})};
}

}  // namespace

// A document without training builds a network from a saved training set
// and runs it on every frame. Two runs print the same, and the printed
// network reads back to the same text.
TEST(NNetToolbox, DocumentRunsReproducibly) {
   const std::filesystem::path dir = testing::TempDir() + "nnet_doc_" + std::to_string(getpid());
   std::filesystem::create_directories(dir);
   const std::string doc = walkDocument(dir, trainIn, trainOut, "3 4 2", "tansig lin", 2);
   auto run = [&] { return runInFolder(dir, doc); };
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

namespace {

const std::vector<std::vector<float>> xorIn{{0, 0}, {0, 1}, {1, 0}, {1, 1}};
const std::vector<std::vector<float>> xorOut{{0}, {1}, {1}, {0}};

ObjectRef xorNet() {
   Rig rig("NNetInit",
           {{"TOPO", textObject("<Vector<int> 2 4 1 >")},
            {"FUNCTIONS", textObject("<Vector<string> tansig sigmoid>")},
            {"RAND_SEED", intObject(1)}},
           {{"TRAIN_IN", patterns(xorIn)}, {"TRAIN_OUT", patterns(xorOut)}});
   return rig.out();
}

// A training node of the given type on a network and data; the weights
// input is added for the weighted trainer.
ObjectRef train(const std::string &type, const ObjectRef &net, const std::vector<std::pair<std::string, ObjectRef>> &params,
                const std::vector<std::vector<float>> &in = xorIn, const std::vector<std::vector<float>> &out = xorOut) {
   std::vector<std::pair<std::string, ObjectRef>> inputs{
       {"NNET", net}, {"TRAIN_IN", patterns(in)}, {"TRAIN_OUT", patterns(out)}};
   if (type == "NNetTrainWeightDBD") inputs.push_back({"TRAIN_WEIGHT", patterns(std::vector<std::vector<float>>(out.size(), {1}))});
   std::string ignored;
   ObjectRef result;
   testing::internal::CaptureStdout();
   try {
      result = Rig(type, params, inputs).out();
   } catch (...) {
      testing::internal::GetCapturedStdout();
      throw;
   }
   testing::internal::GetCapturedStdout();
   return result;
}

const char *const trainers[] = {"NNetTrainDBD", "NNetTrainWeightDBD", "NNetTrainQProp", "NNetTrainSCG"};

}  // namespace

// Every trainer passes on the very network it received; zero epochs change
// nothing and a training run changes the weights in place.
TEST(NNetToolbox, TrainersTrainInPlace) {
   for (const char *type : trainers) {
      SCOPED_TRACE(type);
      ObjectRef net = xorNet();
      const std::string before = print(net);
      ObjectRef same = train(type, net, {{"MAX_EPOCH", intObject(type == std::string("NNetTrainSCG") ? 1 : 0)}});
      EXPECT_EQ(same.get(), net.get());
      EXPECT_EQ(print(net), before);
      std::vector<std::pair<std::string, ObjectRef>> params{{"MAX_EPOCH", intObject(5)}};
      if (type != std::string("NNetTrainSCG")) params.push_back({"LEARN_RATE", floatObject(0.1f)});
      EXPECT_EQ(train(type, net, params).get(), net.get());
      EXPECT_NE(print(net), before);
   }
}

// Chunk mode trains on copies and gives the same weights as training in place.
TEST(NNetToolbox, ChunkModeTrainsAlike) {
   ObjectRef direct = xorNet(), chunk = xorNet();
   train("NNetTrainDBD", direct, {{"MAX_EPOCH", intObject(10)}, {"LEARN_RATE", floatObject(0.1f)}});
   train("NNetTrainDBD", chunk,
         {{"MAX_EPOCH", intObject(10)}, {"LEARN_RATE", floatObject(0.1f)}, {"ALLOC_CHUNK", boolObject(true)}});
   EXPECT_EQ(print(direct), print(chunk));
   expectFailure([&] { train("NNetTrainDBD", chunk, {{"ALLOC_CHUNK", boolObject(true)}}, {{0, 0, 5}, {0, 1}, {1, 0}, {1, 1}}); },
                 "Vectors in buffers have different sizes");
}

// Misfit training sets are refused by every trainer before it trains.
TEST(NNetToolbox, TrainersRefuseMisfitTrainingSets) {
   struct Case {
      std::vector<std::vector<float>> in, out;
      const char *message;
   } cases[] = {
       {xorIn, {{0}, {1}, {1}}, "Input buffer sizes don't fit"},
       {{}, {}, "The training set is empty"},
       {{{0, 0}, {0}, {1, 0}, {1, 1}}, xorOut, "TRAIN_IN pattern 1 holds 1 values, the network needs 2"},
       {xorIn, {{0}, {1}, {}, {0}}, "TRAIN_OUT pattern 2 holds 0 values, the network needs 1"},
   };
   for (const char *type : trainers)
      for (const Case &c : cases) {
         SCOPED_TRACE(std::string(type) + ": " + c.message);
         ObjectRef net = xorNet();
         const std::string before = print(net);
         expectFailure([&] { train(type, net, {{"MAX_EPOCH", intObject(3)}}, c.in, c.out); }, c.message);
         EXPECT_EQ(print(net), before);
      }
   for (int sets : {0, -2})
      expectFailure([&] { train("NNetTrainDBD", xorNet(), {{"NB_SETS", intObject(sets)}}); }, "NB_SETS must be at least 1");
}

namespace {

// A trial step whose error is not a number is backed off like a worse one;
// where no step gives a number the trainer fails and the network is kept.
TEST(NNetToolbox, TrainersRefuseStepsWhoseErrorIsNotANumber) {
   const std::vector<std::vector<float>> unreachable{{0}, {1}, {std::nanf("")}, {0}};
   for (const char *type : {"NNetTrainDBD", "NNetTrainWeightDBD", "NNetTrainQProp"}) {
      SCOPED_TRACE(type);
      ObjectRef net = xorNet();
      const std::string before = print(net);
      expectFailure([&] { train(type, net, {{"MAX_EPOCH", intObject(3)}}, xorIn, unreachable); },
                    "found no step whose error is a number");
      EXPECT_EQ(print(net), before);
   }
}

// Three one-pattern classes at input 0: each network's output there is its
// output bias, set to the mean (the only) target of its class.
const std::vector<std::vector<float>> setIn{{0}, {0}, {0}};
const std::vector<std::vector<float>> setOut{{10}, {20}, {30}};

ObjectRef setInit(const std::vector<std::vector<float>> &ids, int nbNets = 3) {
   Rig rig("NNetSetInit",
           {{"TOPO", textObject("<Vector<int> 1 1 >")},
            {"FUNCTIONS", textObject("<Vector<string> lin>")},
            {"NB_NETS", intObject(nbNets)},
            {"RAND_SEED", intObject(3)}},
           {{"TRAIN_IN", patterns(setIn)}, {"TRAIN_OUT", patterns(setOut)}, {"TRAIN_ID", patterns(ids)}});
   return rig.out();
}

ObjectRef setCalc(const ObjectRef &set, float id, const std::vector<float> &input = {0}, int outputLength = 1) {
   Rig rig("NNetSetCalc", {{"OUTPUTLENGTH", intObject(outputLength)}},
           {{"INPUT", floats(input)}, {"NNET", set}, {"ID", floats({id})}});
   return rig.out();
}

float setOutput(const ObjectRef &set, float id) { return object_cast<Vector<float>>(setCalc(set, id))[0]; }

}  // namespace

// Training ids round to the nearest integer, run-time ids round down.
TEST(NNetToolbox, SetSplitsByIdAndRunsTheChosenNetwork) {
   ObjectRef set = setInit({{0.4f}, {0.6f}, {1.5f}});
   for (int k = 0; k < 3; k++) EXPECT_EQ(setOutput(set, k + 0.9f), 10.0f * (k + 1)) << k;

   // Printed and read back, the three networks are the same.
   const std::string printed = print(set);
   EXPECT_EQ(printed.rfind("<NNetSet \n<nets <Vector  <FFNet", 0), 0u) << printed;
   ObjectRef back = parse(printed);
   EXPECT_EQ(print(back), printed);
   for (int k = 0; k < 3; k++) EXPECT_EQ(setOutput(back, k), 10.0f * (k + 1));

   expectFailure([&] { setCalc(set, 3); }, "No network for class id 3");
   expectFailure([&] { setCalc(set, -0.5f); }, "No network for class id -0.5");
   expectFailure([&] { setCalc(set, 0, {0, 1}); }, "Input length mismatch");
   expectFailure([&] { setCalc(set, 0, {0}, 2); }, "Output length mismatch");
   expectFailure([&] { setInit({{0}, {1}, {3}}); }, "class id 3 outside 0..3-1");
   expectFailure([&] { setInit({{0}, {1}}); }, "Input buffer sizes don't fit");
   // The number of networks sizes the set before any training data is read.
   expectFailure([&] { setInit({{0}, {1}, {2}}, 0); }, "NB_NETS must be at least 1");
   expectFailure([&] { setInit({{0}, {1}, {2}}, 2000000000); }, "NB_NETS is 2000000000, above 65536");
}

// Two identical sets merge into copies; training the merged set leaves its
// sources as they were.
TEST(NNetToolbox, ChooseBestCopiesAndTrainDBDTrainsInPlace) {
   const std::vector<std::vector<float>> ids{{0}, {1}, {2}};
   ObjectRef set = setInit(ids);
   const std::string before = print(set);
   auto choose = [&](const ObjectRef &net1, const ObjectRef &net2) {
      return Rig("NNetSetChooseBest", {},
                 {{"TRAIN_IN", patterns(setIn)}, {"TRAIN_OUT", patterns(setOut)}, {"TRAIN_ID", patterns(ids)},
                  {"NET1", net1}, {"NET2", net2}})
          .out();
   };
   ObjectRef best = choose(set, set);
   EXPECT_NE(best.get(), set.get());
   EXPECT_EQ(print(best), before);

   const std::vector<std::vector<float>> shifted{{1}, {1}, {1}};
   testing::internal::CaptureStdout();
   ObjectRef trained = Rig("NNetSetTrainDBD", {{"MAX_EPOCH", intObject(5)}, {"LEARN_RATE", floatObject(0.1f)}},
                           {{"NNET", best}, {"TRAIN_IN", patterns(shifted)}, {"TRAIN_OUT", patterns(setOut)},
                            {"TRAIN_ID", patterns(ids)}})
                           .out();
   testing::internal::GetCapturedStdout();
   EXPECT_EQ(trained.get(), best.get());
   EXPECT_NE(print(best), before);
   EXPECT_EQ(print(set), before);

   // A second set with fewer networks than the first is refused.
   expectFailure([&] { choose(set, setInit({{0}, {1}, {1}}, 2)); }, "the second set holds 2 networks, the first 3");
}

// Sign-mode delta-bar-delta and scaled conjugate gradient learn XOR in a
// document: the saved outputs of the trained network are close to the targets.
TEST(NNetToolbox, DocumentsLearnXor) {
   const std::filesystem::path dir = testing::TempDir() + "nnet_xor_" + std::to_string(getpid());
   std::filesystem::create_directories(dir);
   const std::string trainers[] = {
       R"(
    <Node name="train" type="NNetTrainDBD">
      <Parameter name="MAX_EPOCH" type="int" value="400"/>
      <Parameter name="LEARN_RATE" type="float" value="0.05"/>
      <Parameter name="INCREASE" type="float" value="1.2"/>
      <Parameter name="DECREASE" type="float" value="0.5"/>
      <Parameter name="RPROP" type="bool" value="true"/>
    </Node>)",
       R"(
    <Node name="train" type="NNetTrainSCG">
      <Parameter name="MAX_EPOCH" type="int" value="400"/>
    </Node>)"};
   toolboxTypes();
   for (const std::string &trainer : trainers) {
      SCOPED_TRACE(trainer);
      const auto [printed, outputs] = runInFolder(dir, walkDocument(dir, xorIn, xorOut, "2 4 1", "tansig sigmoid", 1, trainer));
      std::istringstream lines(outputs);
      double error = 0;
      std::size_t p = 0;
      for (std::string line; std::getline(lines, line) && p < xorOut.size(); p++) {
         const double y = object_cast<Vector<float>>(parse(line))[0];
         error += (y - xorOut[p][0]) * (y - xorOut[p][0]);
      }
      ASSERT_EQ(p, xorOut.size()) << outputs;
      EXPECT_LT(error / xorOut.size(), 0.01) << printed;
   }
   std::filesystem::remove_all(dir);
}

// QuickProp's own steps on this network overflow after a few epochs; backed
// off to gradient steps, every epoch keeps an error that is a number and no
// higher than the one before, and the trained network answers numbers.
TEST(NNetToolbox, QuickPropBacksOffStepsIntoOverflow) {
   const std::filesystem::path dir = testing::TempDir() + "nnet_qprop_" + std::to_string(getpid());
   std::filesystem::create_directories(dir);
   const std::string trainer = R"(
    <Node name="train" type="NNetTrainQProp">
      <Parameter name="LEARN_RATE" type="float" value="0.05"/>
    </Node>)";
   toolboxTypes();
   const auto [printed, outputs] =
       runInFolder(dir, walkDocument(dir, xorIn, xorOut, "2 4 1", "tansig sigmoid", 1, trainer, 3));
   std::istringstream lines(printed);
   std::vector<double> errors;
   for (std::string line; std::getline(lines, line);)
      if (line.ends_with("\t4")) errors.push_back(std::strtod(line.c_str(), nullptr));
   ASSERT_EQ(errors.size(), 2000u) << printed.substr(0, 2000);
   for (std::size_t e = 0; e < errors.size(); e++) {
      ASSERT_TRUE(std::isfinite(errors[e])) << "epoch " << e;
      if (e > 0) {
         ASSERT_LE(errors[e], errors[e - 1]) << "epoch " << e;
      }
   }
   EXPECT_LT(errors.back(), errors.front());
   std::istringstream frames(outputs);
   std::size_t p = 0;
   for (std::string line; std::getline(frames, line) && p < xorOut.size(); p++)
      EXPECT_TRUE(std::isfinite(object_cast<Vector<float>>(parse(line))[0])) << line;
   EXPECT_EQ(p, xorOut.size()) << outputs;
   std::filesystem::remove_all(dir);
}
