/*
 * Tests the basis that nodes stand on: parameter sets, the registry of node factories, terminals
 * looked up by name, and the exceptions nodes throw. The registry is static and keeps its entries
 * from test to test, so each test registers type names of its own. Failures are turned into text
 * by helpers from NV::test and compared as a whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "nvtest.h"
#include "testnodes.h"

using namespace NV;
using namespace NV::test;

namespace {

// Counts destruction so that a refused factory can be seen to be freed.
struct CountingFactory : NodeFactory<Counter> {
   // Static, because the count is read after the factory itself is gone.
   static int destroyed;
   using NodeFactory<Counter>::NodeFactory;
   ~CountingFactory() override { ++destroyed; }
};
int CountingFactory::destroyed = 0;

}  // namespace

TEST(ParameterSetTest, GetExistAndAdd) {
   ParameterSet params;
   EXPECT_FALSE(params.exist("LENGTH"));
   EXPECT_EQ(thrownMessage([&] { params.get("LENGTH"); }), "Missing parameter LENGTH");

   params.add("LENGTH", intValue(4));
   // Adding a name again replaces its value: 4 gives way to 8.
   params.add("LENGTH", intValue(8));
   EXPECT_TRUE(params.exist("LENGTH"));
   EXPECT_EQ(intOf(params.get("LENGTH")), 8);

   ParameterSet copy(params);
   // The pointers are equal, so copying a set shares the value objects and does not duplicate
   // them.
   EXPECT_EQ(copy.get("LENGTH").get(), params.get("LENGTH").get());
}

TEST(NodeRegistryTest, DuplicateTypeIsRefusedAndFreed) {
   // The registry takes over the factory passed to it, so the test does not delete it.
   ASSERT_EQ(Node::addFactory("NodeTestCounter", new NodeFactory<Counter>("NodeTestCounter")), 0);
   _NodeFactory *first = Node::getFactoryNamed("NodeTestCounter");
   ASSERT_NE(first, nullptr);

   int result = 0;
   std::string err = capturedStderr([&] {
      result = Node::addFactory("NodeTestCounter", new CountingFactory("NodeTestCounter"));
   });
   EXPECT_EQ(result, -1);
   EXPECT_EQ(err, "Duplicated node type found : NodeTestCounter, the first one is kept.\n");
   // A refused factory is freed by addFactory as well, so callers must not touch it after a result
   // of -1.
   EXPECT_EQ(CountingFactory::destroyed, 1);
   EXPECT_EQ(Node::getFactoryNamed("NodeTestCounter"), first);
   EXPECT_EQ(Node::getFactoryNamed("NodeTestNoSuchType"), nullptr);

   // The instance name passes through the factory unchanged.
   std::unique_ptr<Node> made(first->Create("counter_2", ParameterSet()));
   EXPECT_EQ(made->getName(), "counter_2");
}

TEST(NodeRegistryTest, TypeNamesAndPictures) {
   ASSERT_EQ(Node::addFactory("NodeTestListed", new NodeFactory<Counter>("NodeTestListed")), 0);
   std::vector<std::string> names = Node::nodeTypeNames();
   EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
   EXPECT_NE(std::find(names.begin(), names.end(), "NodeTestListed"), names.end());
   // A refused duplicate keeps its first place in the registration order.
   ASSERT_EQ(Node::addFactory("NodeTestLater", new NodeFactory<Counter>("NodeTestLater")), 0);
   // The refusal must not move NodeTestListed behind NodeTestLater.
   EXPECT_EQ(Node::addFactory("NodeTestListed", new NodeFactory<Counter>("NodeTestListed")), -1);
   const std::vector<std::string> order = Node::nodeTypesInRegistrationOrder();
   ASSERT_GE(order.size(), 2u);
   // Only the last two are compared, since other registrations in this program may stand before
   // them.
   EXPECT_EQ(std::vector<std::string>(order.end() - 2, order.end()),
             (std::vector<std::string>{"NodeTestListed", "NodeTestLater"}));

   static const char *row = "x";
   char *picture[] = {const_cast<char *>(row)};
   EXPECT_EQ(Node::addXPM("NodeTestListed", picture), 0);
   EXPECT_EQ(Node::getXPM("NodeTestListed"), picture);
   EXPECT_EQ(Node::getXPM("NodeTestNoSuchType"), nullptr);
}

TEST(NodeTest, TerminalsByName) {
   PassOn node("pass_1", ParameterSet());
   EXPECT_EQ(node.translateInput("INPUT"), 0);
   EXPECT_EQ(node.translateOutput("OUTPUT"), 0);
   // findInput answers -1 for an unknown name, whereas translateInput throws; 0 is the index of
   // the first terminal.
   EXPECT_EQ(node.findInput("OTHER"), -1);
   EXPECT_EQ(thrownMessage([&] { node.translateInput("OTHER"); }), "Node pass_1 has no input named OTHER");
   EXPECT_EQ(thrownMessage([&] { node.translateOutput("OTHER"); }), "Node pass_1 has no output named OTHER");
   // PassOn has already declared INPUT when it was constructed, so one more call is the duplicate.
   EXPECT_EQ(thrownMessage([&] { node.addInput("INPUT"); }), "Node pass_1 declares input INPUT twice");
}

TEST(NodeExceptionTest, PrintNamesTheNodeEvenAfterTheNodeIsGone) {
   auto node = std::make_unique<Counter>("count_1", ParameterSet());
   NodeException named(node.get(), "frame too short", "some/file.cc", 12);
   NodeException anonymous(nullptr, "bad parameter", "some/file.cc", 13);
   EXPECT_EQ(printedText(named), "some/file.cc line 12: Node count_1: frame too short\n");
   EXPECT_EQ(printedText(anonymous), "some/file.cc line 13: bad parameter\n");

   // Has to run while the node still exists. Afterwards the exception no longer points to the
   // node, yet it still prints the name count_1.
   named.freeze();
   node.reset();
   EXPECT_EQ(named.getNode(), nullptr);
   EXPECT_EQ(printedText(named), "some/file.cc line 12: Node count_1: frame too short\n");
}

TEST(NodeExceptionTest, AssertionsThrowForTheirNode) {
   Counter node("count_1", ParameterSet());
   // A condition that holds lets the call return; the calls below pass false and throw.
   node.rt_assert(true, "never", "a.cc", 1);
   EXPECT_EQ(thrownText<NodeException>([&] { node.rt_assert(false, "no data", "a.cc", 2); }),
             "a.cc line 2: Node count_1: no data\n");
   EXPECT_EQ(thrownText<NodeException>([&] { node.construct_assert(false, "bad size", "a.cc", 3); }),
             "a.cc line 3: Node count_1: bad size\n");
   // Unlike the two assertions, throw_error leaves the node out of the message even though it is
   // called on one.
   EXPECT_EQ(thrownText<NodeException>([&] { node.throw_error(false, "anonymous", "a.cc", 4); }),
             "a.cc line 4: anonymous\n");
}
