/*
 * Tests how networks are built, sized, run and torn down. Requests for look-ahead and look-back
 * travel from readers up to their sources and set the buffer sizes; frames are then pulled the
 * other way through getOutput. Nodes from testnodes.h record what they were asked or what they
 * computed, so that the tests can check the order and number of calls as well as the values.
 * Exceptions travel as pointers, and whoever catches one has to delete it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <regex>
#include <sstream>

#include "Network.h"
#include "UserException.h"
#include "nvtest.h"
#include "testnodes.h"

using namespace NV;
using namespace NV::test;

namespace {

// Pairs of look-ahead and look-back, in the order in which they arrived.
typedef std::vector<std::pair<int, int>> Requests;

// Returns the node with its own type, so that a test can read its records and buffers while the
// network runs it. The cast holds because addNode gives back the node it was handed.
template <class T>
T *add(Network &net, const std::string &name, const ParameterSet &params = ParameterSet()) {
   return static_cast<T *>(net.addNode(new T(name, params)));
}

ParameterSet with(const std::string &key, int value) {
   ParameterSet params;
   params.add(key, intValue(value));
   return params;
}

// The printed chain, with line numbers blanked.
std::string printedChain(BaseException *e) {
   std::ostringstream out;
   e->print(out);
   return std::regex_replace(out.str(), std::regex(" line [0-9]+:"), " line #:");
}

}  // namespace

TEST(RequestTest, MergeByMaximumAndTravelUpstreamOnlyWhenGrowing) {
   Network net("MAIN", ParameterSet());
   auto *log = add<RequestLog>(net, "log");
   auto *mid = add<PassOn>(net, "mid", with("LOOKAHEAD", 1));
   // A -1 leaves that direction out of the request. The second and fourth requests stay within
   // what was already asked, so they must not reach log.
   net.addNode(new Asker("top", {reach(2, -1), reach(1, -1), reach(-1, 3), reach(2, 1), reach(4, -1)}));
   net.connect("log", "OUTPUT", "mid", "INPUT");
   net.connect("mid", "OUTPUT", "top", "INPUT");
   net.declareOutput("OUT", "top", "OUTPUT");
   start(net);

   // Each growth is passed on at once, with mid's own look-ahead of 1 on top;
   // initialize passes the final reach once more.
   EXPECT_EQ(log->received, (Requests{{3, 0}, {3, 3}, {5, 3}, {5, 3}}));
   EXPECT_EQ(mid->cache().lookAhead, 4);
   EXPECT_EQ(mid->cache().lookBack, 3);
   // Room for 4 frames ahead, 3 back and the current one.
   EXPECT_EQ(mid->cache().buffer->getSize(), 8);
}

TEST(RequestTest, ARequestSentFromInitializeSizesTheBuffersUpstream) {
   Network net("MAIN", ParameterSet());
   auto *count = add<Counter>(net, "count");
   net.addNode(new Asker("late", {reach(-1, 4)}));
   net.connect("count", "OUTPUT", "late", "INPUT");
   net.declareOutput("OUT", "late", "OUTPUT");
   start(net);

   // 4 frames back and the current one. The asker first speaks up during initialization, so the
   // buffer has to be sized after that.
   EXPECT_EQ(count->cache().buffer->getSize(), 5);
   EXPECT_TRUE(net.getOutput(0, 0)->isNil());
   // The asker's output lies 4 frames behind: frame 4 gives 0 and frame 11 gives 7, while frame 0
   // above has nothing to show and is nil.
   for (int frame = 4; frame < 12; frame++) EXPECT_EQ(intOf(net.getOutput(0, frame)), frame - 4);
}

// The request enters sub through its output Y, sizes the buffer of the inner node, and leaves
// through input X to reach log.
TEST(RequestTest, RequestsPassThroughASubNetworkBothWays) {
   auto *sub = new Network("sub", ParameterSet());
   auto *inner = add<PassOn>(*sub, "inner");
   sub->declareInput("X", "inner", "INPUT");
   sub->declareOutput("Y", "inner", "OUTPUT");

   Network net("MAIN", ParameterSet());
   auto *log = add<RequestLog>(net, "log");
   net.addNode(sub);
   net.addNode(new Asker("top", {reach(2, 1)}));
   net.connect("log", "OUTPUT", "sub", "X");
   net.connect("sub", "Y", "top", "INPUT");
   net.declareOutput("OUT", "top", "OUTPUT");
   start(net);

   EXPECT_EQ(inner->cache().buffer->getSize(), 4);
   // The inner node adds no reach of its own. The pair arrives once when top asks and once more
   // from initialization.
   EXPECT_EQ(log->received, (Requests{{2, 1}, {2, 1}}));
}

TEST(RequestTest, OversizedOrEndlesslyGrowingRequestsAreRefused) {
   // Look-ahead stops at the request limit; look-back, summed along a chain,
   // at what a frame count can say.
   const struct {
      const char *key;
      const char *message;
   } oversized[] = {
       {"LOOKAHEAD", "Node wider: LOOKAHEAD of 2000000000 frames is beyond the limit of 1048576"},
       {"LOOKBACK", "Node wide: LOOKBACK of 4000000000 frames is beyond the limit of 2147483647"},
   };
   // With LOOKAHEAD, wider is refused for its own 2000000000. With LOOKBACK that value still fits,
   // but wide adds its own to it, and the sum of 4000000000 is refused there, so it must be formed
   // in a type wider than 32 bits.
   for (const auto &c : oversized) {
      Network big("MAIN", ParameterSet());
      add<Counter>(big, "count");
      add<PassOn>(big, "wide", with(c.key, 2000000000));
      add<PassOn>(big, "wider", with(c.key, 2000000000));
      big.connect("count", "OUTPUT", "wide", "INPUT");
      big.connect("wide", "OUTPUT", "wider", "INPUT");
      const std::string text = thrownText([&] { big.initialize(); });
      EXPECT_NE(text.find(c.message), std::string::npos) << text;
   }

   // Two nodes that read each other one frame ahead: every round grows.
   Network loop("MAIN", ParameterSet());
   add<PassOn>(loop, "a", with("LOOKAHEAD", 1));
   add<PassOn>(loop, "b", with("LOOKAHEAD", 1));
   // Each request comes back one frame larger, so the merge by maximum never settles and only the
   // depth guard ends it.
   loop.connect("a", "OUTPUT", "b", "INPUT");
   loop.connect("b", "OUTPUT", "a", "INPUT");
   std::string text = thrownText([&] { loop.initialize(); });
   EXPECT_NE(text.find("requests nest too deeply"), std::string::npos) << text;
}

// A node whose every allocation fails.
class Starved : public TestBufferedNode {
 public:
   Starved(std::string name, const ParameterSet &params) : TestBufferedNode(std::move(name), params) {
      addOutput("OUTPUT");
   }
   // Throws a standard exception by value, unlike the library's own, which are thrown as pointers.
   // The caller has to catch both kinds and turn this one into an entry that names the node.
   void calculate(int, int, Buffer &) override { throw std::bad_alloc(); }
};

TEST(MemoryTest, MemoryThatRunsOutWhileComputingAFrameNamesTheNode) {
   Network net("MAIN", ParameterSet());
   add<Starved>(net, "starved");
   add<PassOn>(net, "after");
   net.connect("starved", "OUTPUT", "after", "INPUT");
   net.declareOutput("OUT", "after", "OUTPUT");
   start(net);
   // The message must carry the frame being computed, and after must add its own entry on top
   // instead of replacing the first.
   const std::string text = thrownText([&] { net.getOutput(0, 3); });
   EXPECT_NE(text.find("Node starved: out of memory: computing frame 3"), std::string::npos) << text;
   EXPECT_NE(text.find("Node after: Exception caught in BufferedNode::getOutput"), std::string::npos) << text;
}

TEST(InOrderTest, SelfReferencingNodeComputesEveryFrameOnceInOrder) {
   Network net("MAIN", ParameterSet());
   add<Counter>(net, "count");
   auto *sum = add<RunningSum>(net, "sum");
   net.connect("count", "OUTPUT", "sum", "INPUT");
   net.declareOutput("OUT", "sum", "OUTPUT");
   start(net);

   // The node reads its own previous frame, so two frames are kept: that one and the current one.
   EXPECT_EQ(sum->cache().buffer->getSize(), 2);
   // Frame 5 needs all the sums before it: 0 + 1 + 2 + 3 + 4 + 5 = 15.
   EXPECT_EQ(intOf(net.getOutput(0, 5)), 15);
   // Must be asked before frame 6: the two-frame buffer now holds 4 and 5, and computing 6 would
   // push 4 out.
   EXPECT_EQ(intOf(net.getOutput(0, 4)), 10);
   EXPECT_EQ(intOf(net.getOutput(0, 6)), 21);
   EXPECT_EQ(sum->computed, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));

   net.reset();
   EXPECT_EQ(intOf(net.getOutput(0, 1)), 1);
   // The reset forgets the buffered sums, so frame 1 computes 0 and 1 again: 7 entries become 9.
   EXPECT_EQ(sum->computed.size(), 9u);
}

// An in-order node with two outputs, both its frame number.
class TwoOutputs : public TestBufferedNode {
 public:
   TwoOutputs(std::string name, const ParameterSet &params) : TestBufferedNode(std::move(name), params) {
      addOutput("A");
      addOutput("B");
      // Marks the node as one whose frames are computed one after another without gaps.
      inOrder = true;
   }
   // Ignores the buffer it is passed and fills both outputs at once, so a request for either one
   // moves both buffers on.
   void calculate(int, int count, Buffer &) override {
      (*outputs[0].buffer)[count] = intValue(count);
      (*outputs[1].buffer)[count] = intValue(count);
   }
};

TEST(NetworkTest, InOrderOutputsKeepTheFramesTheFarthestReaderNeeds) {
   // A is read 5 frames ahead, B at the frame itself: computing A up to
   // frame 5 must not push frame 0 out of B.
   Network net("MAIN", ParameterSet());
   add<TwoOutputs>(net, "two");
   add<ReadAhead>(net, "ahead", with("AHEAD", 5));
   net.connect("two", "A", "ahead", "INPUT");
   net.declareOutput("A", "ahead", "OUTPUT");
   net.declareOutput("B", "two", "B");
   // In the first round output 0 makes two compute frames 0 to 5, and output 1 then asks for frame
   // 0 of B. B must therefore keep as many frames as A, although its own reader looks no further
   // than the current one.
   start(net);
   for (int count = 0; count < 8; count++) {
      EXPECT_EQ(intOf(net.getOutput(0, count)), count);
      EXPECT_EQ(intOf(net.getOutput(1, count)), count);
   }
}

TEST(IteratorTest, LoopsUntilTheConditionAndKeepsTheLastValues) {
   // Inner: count < LIMIT, LIMIT being the iterator's input, so outer frame c
   // loops c times and answers c - 1, nil for c = 0.
   auto *loop = new Iterator("loop", ParameterSet());
   auto *count = add<Counter>(*loop, "count");
   add<LessThan>(*loop, "less");
   loop->connect("count", "OUTPUT", "less", "VALUE");
   loop->declareInput("LIMIT", "less", "LIMIT");
   loop->declareCondition("less", "OUTPUT");
   loop->declareOutput("LAST", "count", "OUTPUT");
   // Declaring LIMIT as an input is what gives the iterator an input node; net declares none and
   // has none.
   EXPECT_NE(loop->getInputNode(), nullptr);

   Network net("MAIN", ParameterSet());
   auto *outer = add<Counter>(net, "frames");
   net.addNode(loop);
   net.connect("frames", "OUTPUT", "loop", "LIMIT");
   net.declareOutput("OUT", "loop", "LAST");
   EXPECT_EQ(net.getInputNode(), nullptr);
   start(net);

   // The first test, 0 < 0, already fails, so no value is kept.
   EXPECT_TRUE(net.getOutput(0, 0)->isNil());
   EXPECT_EQ(intOf(net.getOutput(0, 1)), 0);
   // For outer frame 3, counts 0, 1 and 2 pass the condition and 3 fails it, so the last kept
   // value is 2. The failing count is still computed, which is why it shows up in the list below.
   EXPECT_EQ(intOf(net.getOutput(0, 3)), 2);
   EXPECT_EQ(intOf(net.getOutput(0, 4)), 3);
   EXPECT_EQ(intOf(net.getOutput(0, 4)), 3);  // kept, not looped again
   // Each outer frame restarted the inner count: 0, 0 1, 0 1 2 3, 0 1 2 3 4.
   EXPECT_EQ(count->computed, (std::vector<int>{0, 0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4}));
   // Frame 2 was never asked for. The others appear once each, although the inner loop compares
   // against the limit in every round.
   EXPECT_EQ(outer->computed, (std::vector<int>{0, 1, 3, 4}));
}

// A stop asked while frame 2 is computed ends the loop before frame 3, and
// the network can still be cleaned up.
TEST(IteratorTest, AUserStopEndsTheLoopBetweenFrames) {
   struct StopAtTwo : Counter {
      using Counter::Counter;
      void calculate(int id, int count, Buffer &out) override {
         Counter::calculate(id, count, out);
         // Set after the base class has computed and recorded the frame, so frame 2 still counts
         // as finished when the loop looks at the flag.
         if (count == 2) userStopRequest() = true;
      }
   };
   auto *loop = new Iterator("loop", ParameterSet());
   auto *count = add<StopAtTwo>(*loop, "count");
   add<LessThan>(*loop, "less");
   loop->connect("count", "OUTPUT", "less", "VALUE");
   loop->declareInput("LIMIT", "less", "LIMIT");
   loop->declareCondition("less", "OUTPUT");
   loop->declareOutput("LAST", "count", "OUTPUT");
   Network net("MAIN", ParameterSet());
   add<Counter>(net, "frames");
   net.addNode(loop);
   net.connect("frames", "OUTPUT", "loop", "LIMIT");
   net.declareOutput("OUT", "loop", "LAST");
   start(net);

   bool stopped = false;
   try {
      // With a limit of 100 the loop would go on far past frame 2 if the flag were not heeded.
      net.getOutput(0, 100);
   } catch (UserException *e) {
      stopped = true;
      delete e;
   }
   // The flag outlives this network, so it is cleared before the checks; left set, it could end
   // loops in later tests.
   userStopRequest() = false;
   EXPECT_TRUE(stopped);
   EXPECT_EQ(count->computed, (std::vector<int>{0, 1, 2}));
   // Has to work on a network whose loop was broken off midway.
   net.cleanupNotify();
}

TEST(IteratorTest, NeedsACondition) {
   Iterator loop("loop", ParameterSet());
   add<Counter>(loop, "count");
   loop.declareOutput("OUT", "count", "OUTPUT");
   // The missing condition can only be reported at initialization, since until then
   // declareCondition might still be called.
   EXPECT_NE(thrownText<NodeException>([&] { loop.initialize(); }).find("Node loop: an iterator needs a condition"),
             std::string::npos);
}

TEST(SubNetworkTest, InputsAndOutputsByName) {
   // sub: SUM = X + X, Y passed on; X feeds two inner inputs.
   auto *sub = new Network("sub", ParameterSet());
   add<Add>(*sub, "add");
   add<PassOn>(*sub, "pass");
   sub->declareInput("X", "add", "A");
   sub->declareInput("X", "add", "B");
   sub->declareInput("Y", "pass", "INPUT");
   sub->declareOutput("SUM", "add", "OUTPUT");
   sub->declareOutput("Y", "pass", "OUTPUT");
   // X is declared twice but counts as one input that feeds both A and B; Y is the second.
   EXPECT_EQ(sub->getInputs().size(), 2u);

   Network net("MAIN", ParameterSet());
   add<Counter>(net, "count");
   add<RequestLog>(net, "frame");
   net.addNode(sub);
   net.connect("count", "OUTPUT", "sub", "X");
   net.connect("frame", "OUTPUT", "sub", "Y");
   net.declareOutput("SUM", "sub", "SUM");
   net.declareOutput("Y", "sub", "Y");
   start(net);

   // Both inner inputs get count 3 through X, hence 3 + 3 = 6.
   EXPECT_EQ(intOf(net.getOutputNamed("SUM", 3)), 6);
   EXPECT_EQ(intOf(net.getOutputNamed("Y", 3)), 3);
   EXPECT_EQ(net.getNodeNamed("sub"), sub);
   // The lookup does not descend: add lives inside sub and is unknown to the outer network.
   EXPECT_EQ(net.getNodeNamed("add"), nullptr);
}

TEST(BuildTest, DuplicateNodeNamesAreRefused) {
   // The factory has to be accepted first; otherwise the checks below would meet an unknown type
   // instead of a duplicate name.
   ASSERT_EQ(Node::addFactory("BuildTestCounter", new NodeFactory<Counter>("BuildTestCounter")), 0);
   Network net("MAIN", ParameterSet());
   Node *first = net.addNode("BuildTestCounter", "count", ParameterSet());
   EXPECT_EQ(thrownMessage([&] { net.addNode("BuildTestCounter", "count", ParameterSet()); }),
             "Network MAIN already has a node named count");
   // The same rule holds for a ready-made node as for one built from a type name.
   EXPECT_EQ(thrownMessage([&] { net.addNode(new Counter("count", ParameterSet())); }),
             "Network MAIN already has a node named count");
   // The refused nodes neither replace the first one nor stay in the list.
   EXPECT_EQ(net.getNodeNamed("count"), first);
   EXPECT_EQ(net.getNodes().size(), 1u);
   EXPECT_EQ(thrownMessage([&] { net.addNode("BuildTestNoSuchType", "x", ParameterSet()); }),
             "Unknown node type BuildTestNoSuchType for node x");
}

TEST(BuildTest, AFailingConstructorIsChainedWithTheNodeAndType) {
   ASSERT_EQ(Node::addFactory("BuildTestFailAt", new NodeFactory<FailAt>("BuildTestFailAt")), 0);
   Network net("MAIN", ParameterSet());
   // The empty set lacks BAD, which the constructor needs. The chain has to hold that cause and
   // the entry that says which node was being created.
   std::string text = thrownText<ExceptionStack>([&] { net.addNode("BuildTestFailAt", "f", ParameterSet()); });
   EXPECT_NE(text.find(": Missing parameter BAD\n"), std::string::npos) << text;
   EXPECT_NE(text.find(": Cannot create node f of type BuildTestFailAt\n"), std::string::npos) << text;
   // A node whose constructor failed must not be left in the network.
   EXPECT_TRUE(net.getNodes().empty());
}

TEST(BuildTest, LinksToUnknownNodesOrTerminalsAreRefused) {
   Network net("MAIN", ParameterSet());
   add<Counter>(net, "count");
   add<PassOn>(net, "pass");
   add<PassOn>(net, "other");
   // The one valid link; the case of an input connected twice depends on it.
   net.connect("count", "OUTPUT", "pass", "INPUT");

   struct Case {
      std::function<void()> build;
      std::string message;
   } cases[] = {
       {[&] { net.connect("nothing", "OUTPUT", "other", "INPUT"); }, "Network MAIN has no node named nothing"},
       {[&] { net.connect("count", "OUTPUT", "nothing", "INPUT"); }, "Network MAIN has no node named nothing"},
       {[&] { net.connect("count", "OUT", "other", "INPUT"); }, "Node count has no output named OUT"},
       {[&] { net.connect("count", "OUTPUT", "other", "IN"); }, "Node other has no input named IN"},
       {[&] { net.connect("count", "OUTPUT", "pass", "INPUT"); }, "Input INPUT of node pass is already connected"},
       {[&] { net.declareInput("X", "other", "IN"); }, "Node other has no input named IN"},
       {[&] { net.declareOutput("Y", "count", "OUT"); }, "Node count has no output named OUT"},
       {[&] { net.declareOutput("Y", "nothing", "OUTPUT"); }, "Network MAIN has no node named nothing"},
   };
   // Each call must fail with a message that names the first thing not found, be it the node or
   // the terminal.
   for (const Case &c : cases) EXPECT_EQ(thrownMessage(c.build), c.message);
   // The refused declarations must leave no trace: neither an input node nor an output name.
   EXPECT_EQ(net.getInputNode(), nullptr);
   EXPECT_TRUE(net.getOutputNames().empty());
}

namespace {

// Fails in its constructor with an exception about itself.
class RefusesToExist : public Node {
 public:
   RefusesToExist(std::string name, const ParameterSet &params) : Node(std::move(name), params) {
      // The Node base is already built, so the exception can take the name from it. It is
      // destroyed again while the throw leaves the constructor, so a later report cannot go back
      // to the node for its name.
      throw new NodeException(this, "cannot be", "refuse.cc", 3);
   }
   ObjectRef getOutput(int, int) override { return nilObject; }
};

}  // namespace

TEST(BuildTest, AConstructorThatThrowsAboutItselfIsReportedWithItsName) {
   // A static local registers the type once per process, even if the test is run repeatedly.
   static const int registered = Node::addFactory("RefusesToExist", new NodeFactory<RefusesToExist>("RefusesToExist"));
   (void)registered;
   Network net("MAIN", ParameterSet());
   const std::string text = thrownText([&] { net.addNode("RefusesToExist", "r", ParameterSet()); });
   // The file and line are those passed in the constructor above, not a real position.
   EXPECT_NE(text.find("refuse.cc line 3: Node r: cannot be\n"), std::string::npos) << text;
   EXPECT_NE(text.find("Cannot create node r of type RefusesToExist"), std::string::npos) << text;
}

TEST(BuildTest, AnUnconnectedInputIsRefusedAtInitialization) {
   Network inner("MAIN", ParameterSet());
   add<PassOn>(inner, "pass");
   inner.declareOutput("OUT", "pass", "OUTPUT");
   // The inner node's own check catches this; nothing was connected to it, nor was its input
   // declared as one of the network's.
   EXPECT_NE(thrownText<NodeException>([&] { start(inner); }).find("Node pass: input INPUT is not connected"),
             std::string::npos);

   // Run alone, a network with an input has nothing to feed it.
   Network own("MAIN", ParameterSet());
   add<PassOn>(own, "pass");
   own.declareInput("IN", "pass", "INPUT");
   own.declareOutput("OUT", "pass", "OUTPUT");
   // Here the inner input is fed by the network's input IN, so the complaint comes from the
   // network itself and names IN.
   EXPECT_NE(thrownText<NodeException>([&] { start(own); }).find("Node MAIN: input IN is not connected"),
             std::string::npos);
}

TEST(ExceptionChainTest, OneEntryPerBufferedNodePassedAndPrintableAfterDeletion) {
   auto *sub = new Network("sub", ParameterSet());
   add<PassOn>(*sub, "b");
   sub->declareInput("IN", "b", "INPUT");
   sub->declareOutput("OUT", "b", "OUTPUT");

   auto net = std::make_unique<Network>("MAIN", ParameterSet());
   // The source fails at frame 2 only when that frame is computed; frame 1 is read first to show
   // that the chain of nodes works.
   add<FailAt>(*net, "source", with("BAD", 2));
   add<PassOn>(*net, "a");
   net->addNode(sub);
   add<PassOn>(*net, "c");
   net->connect("source", "OUTPUT", "a", "INPUT");
   net->connect("a", "OUTPUT", "sub", "IN");
   net->connect("sub", "OUT", "c", "INPUT");
   net->declareOutput("OUT", "c", "OUTPUT");
   start(*net);
   EXPECT_EQ(intOf(net->getOutput(0, 1)), 1);

   BaseException *caught = nullptr;
   try {
      net->getOutput(0, 2);
   } catch (BaseException *e) {
      caught = e;
   }
   ASSERT_NE(caught, nullptr);
   // Takes over the caught pointer, so it is freed even if a later check ends the test early.
   std::unique_ptr<BaseException> owned(caught);
   // This is the unique_ptr's reset, which destroys the network and its nodes, not Network::reset.
   // From here on the exception must live on its own copies of the names.
   net.reset();

   auto *stack = dynamic_cast<ExceptionStack *>(caught);
   ASSERT_NE(stack, nullptr);
   // The original exception and one entry each for source, a, b and c. The sub network and MAIN
   // only pass the frame through and add none.
   EXPECT_EQ(stack->members().size(), 5u);
   const std::string wrapper = ": Exception caught in BufferedNode::getOutput\n";
   const std::string at = "libvane/src/BufferedNode.cc line #: Node ";
   // The cause comes first, followed by the nodes in the order in which the exception passed them,
   // from the source to the last reader.
   EXPECT_EQ(printedChain(caught), "fail.cc line #: Node source: broken frame\n" + at + "source" + wrapper + at +
                                       "a" + wrapper + at + "b" + wrapper + at + "c" + wrapper);
}
