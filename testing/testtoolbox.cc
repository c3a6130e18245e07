// Node types that the runner's tests load as a toolbox through NORVANE_PATH.
#include <chrono>
#include <iostream>
#include <sstream>
#include <thread>

#include "BufferedNode.h"
#include "Map.h"
#include "Vector.h"

namespace NV {

// Its frame number, as an int.
class TestCount : public BufferedNode {
 public:
   TestCount(std::string name, const ParameterSet &params) : BufferedNode(std::move(name), params) {
      addOutput("OUTPUT");
   }
   void calculate(int, int count, Buffer &out) override { out[count] = ObjectRef(NetCType<int>::alloc(count)); }
};

// Whether the int INPUT is below LIMIT.
class TestBelow : public BufferedNode {
   int input;
   int limit;

 public:
   TestBelow(std::string name, const ParameterSet &params) : BufferedNode(std::move(name), params) {
      input = addInput("INPUT");
      addOutput("OUTPUT");
      limit = dereference_cast<int>(params.get("LIMIT"));
   }
   void calculate(int, int count, Buffer &out) override {
      out[count] = dereference_cast<int>(getInput(input, count)) < limit ? TrueObject : FalseObject;
   }
};

// INPUT passed on at one frame every MICROS microseconds, counted from the
// first frame, so that a document lasts and produces values at a set rate.
class TestPace : public BufferedNode {
   int input;
   int micros;
   std::chrono::steady_clock::time_point start;

 public:
   TestPace(std::string name, const ParameterSet &params) : BufferedNode(std::move(name), params) {
      input = addInput("INPUT");
      addOutput("OUTPUT");
      micros = params.exist("MICROS") ? dereference_cast<int>(params.get("MICROS")) : 0;
   }
   void calculate(int, int count, Buffer &out) override {
      auto now = std::chrono::steady_clock::now();
      if (count == 0) start = now;
      std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<long long>(micros) * count));
      out[count] = getInput(input, count);
   }
};

// Fails on its first frame.
class TestFail : public BufferedNode {
 public:
   TestFail(std::string name, const ParameterSet &params) : BufferedNode(std::move(name), params) {
      addOutput("OUTPUT");
   }
   void calculate(int, int, Buffer &) override {
      throw new NodeException(this, "TestFail always fails", __FILE__, __LINE__);
   }
};

// INPUT passed on, and its text written to standard output as one line,
// flushed, so that a reader can follow the run.
class TestTrace : public BufferedNode {
   int input;

 public:
   TestTrace(std::string name, const ParameterSet &params) : BufferedNode(std::move(name), params) {
      input = addInput("INPUT");
      addOutput("OUTPUT");
   }
   void calculate(int, int count, Buffer &out) override {
      out[count] = getInput(input, count);
      std::ostringstream line;
      line << out.get(count) << '\n';
      std::cout << line.str() << std::flush;
   }
};

// INPUT passed on up to frame AT; there it says "hanging" on standard output
// and never returns, whatever a stop asks: a node blocked for good.
class TestHang : public BufferedNode {
   int input;
   int at;

 public:
   TestHang(std::string name, const ParameterSet &params) : BufferedNode(std::move(name), params) {
      input = addInput("INPUT");
      addOutput("OUTPUT");
      at = dereference_cast<int>(params.get("AT"));
   }
   void calculate(int, int count, Buffer &out) override {
      if (count == at) {
         std::cout << "hanging\n" << std::flush;
         for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
      }
      out[count] = getInput(input, count);
   }
};

// What a separation node hands a recorder: every frame, talker 1 with 256
// samples of a ramp on SOURCES, and no source records on POSITIONS.
class TestTalker : public BufferedNode {
   int sourcesID;
   int positionsID;

 public:
   TestTalker(std::string name, const ParameterSet &params) : BufferedNode(std::move(name), params) {
      sourcesID = addOutput("SOURCES");
      positionsID = addOutput("POSITIONS");
   }
   void calculate(int, int count, Buffer &) override {
      Vector<float> *audio = Vector<float>::alloc(256);
      for (std::size_t k = 0; k < audio->size(); ++k) (*audio)[k] = static_cast<float>(k) * 10.0f;
      auto *sources = new Map<int, ObjectRef>;
      (*sources)[1] = ObjectRef(audio);
      (*outputs[sourcesID].buffer)[count] = ObjectRef(sources);
      (*outputs[positionsID].buffer)[count] = ObjectRef(Vector<ObjectRef>::alloc(0));
   }
};

static int dummy_initializer_for_TestCount =
    Node::addFactory("TestCount", new NodeFactory<TestCount>("TestCount")) + Node::addXPM("TestCount", nullptr);
static int dummy_initializer_for_TestBelow =
    Node::addFactory("TestBelow", new NodeFactory<TestBelow>("TestBelow")) + Node::addXPM("TestBelow", nullptr);
static int dummy_initializer_for_TestPace =
    Node::addFactory("TestPace", new NodeFactory<TestPace>("TestPace")) + Node::addXPM("TestPace", nullptr);
static int dummy_initializer_for_TestFail =
    Node::addFactory("TestFail", new NodeFactory<TestFail>("TestFail")) + Node::addXPM("TestFail", nullptr);

static int dummy_initializer_for_TestHang =
    Node::addFactory("TestHang", new NodeFactory<TestHang>("TestHang")) + Node::addXPM("TestHang", nullptr);
static int dummy_initializer_for_TestTrace =
    Node::addFactory("TestTrace", new NodeFactory<TestTrace>("TestTrace")) + Node::addXPM("TestTrace", nullptr);
static int dummy_initializer_for_TestTalker =
    Node::addFactory("TestTalker", new NodeFactory<TestTalker>("TestTalker")) + Node::addXPM("TestTalker", nullptr);

}  // namespace NV
