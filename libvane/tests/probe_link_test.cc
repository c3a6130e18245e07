#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "UIDocument.h"
#include "UIProbeLinkNode.h"
#include "testnodes.h"

using namespace NV;
using namespace NV::test;

namespace {

// Counts deliveries and flags any that arrive while it is not registered.
class Watcher : public UIObserverIF {
 public:
   std::atomic<bool> registered{false};
   std::atomic<int> received{0};
   std::atomic<int> late{0};
   int lastCount = -1;

   void notify(ObjectRef value, int count) override {
      if (!registered.load()) ++late;
      if (value.get()) lastCount = count;
      ++received;
   }
};

// Keeps every (count, int value) it is given.
class Recorder : public UIObserverIF {
 public:
   std::vector<std::pair<int, int>> seen;
   void notify(ObjectRef value, int count) override { seen.emplace_back(count, intOf(value)); }
};

std::vector<std::pair<int, int>> frames(std::initializer_list<int> counts) {
   std::vector<std::pair<int, int>> expected;
   for (int count : counts) expected.emplace_back(count, count);
   return expected;
}

// A document with its own probe dictionary, and the networks built from it.
struct Probed {
   ProbeDictionary dictionary;
   std::unique_ptr<UIDocument> doc;

   explicit Probed(const std::string &body) : doc(loadedDocument(body)) { doc->setProbeDictionary(dictionary); }
   std::unique_ptr<Network> build() {
      std::unique_ptr<Network> net(doc->build("MAIN", ParameterSet()));
      start(*net);
      return net;
   }
   std::vector<int> ids() const {
      std::vector<int> listed;
      dictionary.forEach([&](UIProbeLink *link, UIProbeLinkNode *node) {
         EXPECT_NE(node, nullptr);
         listed.push_back(link->getId());
      });
      std::sort(listed.begin(), listed.end());
      return listed;
   }
};

// MAIN: a counter read through a pass-on node, over link 1.
const char counterThroughPassOn[] = R"(
  <Network name="MAIN" type="plain">
    <Node name="c" type="TestCounter"/>
    <Node name="p" type="TestPassOn"/>
    <Link id="1" from="c" output="OUTPUT" to="p" input="INPUT"/>
    <NetTerminal kind="output" node="p" terminal="OUTPUT" name="OUT"/>
  </Network>)";

struct TwoLinks {
   UIDocument doc{"probed"};
   UINetwork *net = doc.addNetwork("MAIN", UINetwork::plain);
   UINode *a = net->createNode("a", "Load", 0, 0);
   UINode *b = net->createNode("b", "Save", 0, 0);
   UINode *c = net->createNode("c", "Save", 0, 0);
   UIProbeLink *first = probe(net->createLink(a->getOutputNamed("OUTPUT"), b->getInputNamed("INPUT")));
   UIProbeLink *second = probe(net->createLink(b->getOutputNamed("OUTPUT"), c->getInputNamed("INPUT")));

   static UIProbeLink *probe(UILink *link) { return dynamic_cast<UIProbeLink *>(link); }
};

}  // namespace

TEST(ProbeLinkTest, ObserversGetValuesUntilTheyLeave) {
   TwoLinks doc;
   ASSERT_NE(doc.first, nullptr);
   Watcher w;
   ObjectRef value(new String("v"));
   doc.first->notifyObservers(value, 0);  // nobody watches: nothing happens
   w.registered = true;
   doc.first->registerIF(&w);
   doc.first->registerIF(&w);
   EXPECT_TRUE(doc.first->isObserved());
   doc.first->notifyObservers(value, 4);
   EXPECT_EQ(w.received, 1);
   EXPECT_EQ(w.lastCount, 4);
   doc.first->unregisterIF(&w);
   EXPECT_FALSE(doc.first->isObserved());
   doc.first->notifyObservers(value, 5);
   EXPECT_EQ(w.received, 1);
}

TEST(ProbeLinkTest, DictionaryFindsLinksByIdAndForgetsDeadOnes) {
   TwoLinks doc;
   ProbeDictionary dictionary;
   doc.doc.setProbeDictionary(dictionary);
   EXPECT_EQ(&doc.doc.getProbeDictionary(), &dictionary);
   dictionary.add(doc.first, nullptr);
   dictionary.add(doc.second, nullptr);
   EXPECT_EQ(dictionary.size(), 2u);
   Watcher w;
   w.registered = true;
   EXPECT_TRUE(dictionary.connect(2, &w));
   EXPECT_FALSE(dictionary.connect(9, &w));
   EXPECT_TRUE(doc.second->isObserved());
   EXPECT_TRUE(dictionary.disconnect(2, &w));
   EXPECT_FALSE(doc.second->isObserved());
   dictionary.connect(1, &w);
   dictionary.connect(2, &w);
   dictionary.disconnectAll(&w);
   EXPECT_FALSE(doc.first->isObserved() || doc.second->isObserved());

   // Moving a link to another dictionary takes it out of the first.
   UIProbeLink::getProbeDictionary().add(doc.first, nullptr);
   EXPECT_EQ(dictionary.size(), 1u);
   EXPECT_EQ(UIProbeLink::getProbeDictionary().snapshot().count(doc.first), 1u);

   // A link that dies leaves its dictionary; one removed stops delivering.
   dictionary.connect(2, &w);
   dictionary.remove(doc.second);
   EXPECT_FALSE(doc.second->isObserved());
   doc.net->removeLink(doc.first, true);
   EXPECT_EQ(UIProbeLink::getProbeDictionary().snapshot().count(doc.first), 0u);
   int visited = 0;
   dictionary.forEach([&](UIProbeLink *, UIProbeLinkNode *) { ++visited; });
   EXPECT_EQ(visited, 0);
}

// Registration on one thread while another delivers: every value reaches a
// registered observer, none reaches one after unregisterIF returned.
TEST(ProbeLinkTest, RegistrationRacesWithDelivery) {
   TwoLinks doc;
   UIProbeLink *link = doc.first;
   Watcher watchers[4];
   std::atomic<bool> done{false};
   std::thread network([&] {
      ObjectRef value(new String("frame"));
      for (int count = 0; !done.load(); ++count) link->notifyObservers(value, count);
   });
   ProbeDictionary dictionary;
   dictionary.add(link, nullptr);
   for (int round = 0; round < 2000; ++round) {
      Watcher &w = watchers[round % 4];
      w.registered = true;
      if (round % 2) link->registerIF(&w);
      else dictionary.connect(link->getId(), &w);
      // Give the network a chance to deliver while registered, without waiting for ever.
      const int before = w.received;
      for (int spin = 0; spin < 100000 && w.received == before; ++spin) std::this_thread::yield();
      if (round % 3) link->unregisterIF(&w);
      else dictionary.disconnectAll(&w);
      w.registered = false;
   }
   done = true;
   network.join();
   int received = 0;
   for (Watcher &w : watchers) {
      EXPECT_EQ(w.late, 0);
      received += w.received;
   }
   EXPECT_GT(received, 1000);
}

// Link 1 is read ahead by two frames; link 2 feeds a sub-network input that
// three inner inputs read. Each frame reaches the observers once, when it
// first passes.
TEST(ProbeDeliveryTest, EachFramePassesOnce) {
   Probed probed(R"(
  <Network name="MAIN" type="plain">
    <Node name="c" type="TestCounter"/>
    <Node name="r" type="TestReadAhead"><Parameter name="AHEAD" type="int" value="2"/></Node>
    <Node name="d" type="double"/>
    <Link id="1" from="c" output="OUTPUT" to="r" input="INPUT"/>
    <Link id="2" from="c" output="OUTPUT" to="d" input="X"/>
    <NetTerminal kind="output" node="r" terminal="OUTPUT" name="AHEAD"/>
    <NetTerminal kind="output" node="d" terminal="SUM" name="SUM"/>
  </Network>)" + doubling());
   std::unique_ptr<Network> net = probed.build();
   Recorder ahead, shared;
   EXPECT_TRUE(probed.dictionary.connect(1, &ahead));
   EXPECT_TRUE(probed.dictionary.connect(2, &shared));
   for (int frame : {0, 1, 2, 3, 3}) {
      EXPECT_EQ(intOf(net->getOutput(0, frame)), frame);
      EXPECT_EQ(intOf(net->getOutput(1, frame)), 2 * frame);
   }
   EXPECT_EQ(ahead.seen, frames({2, 0, 3, 1, 4, 5}));
   EXPECT_EQ(shared.seen, frames({0, 1, 2, 3}));
}

// Inside an iterator the counts are the inner ones, again on every outer
// frame; r reads the counter two frames ahead.
TEST(ProbeDeliveryTest, AnIteratorDeliversEveryInnerFrameOfEveryWalk) {
   Probed probed(R"(
  <Network name="MAIN" type="plain">
    <Node name="loop" type="walk"/>
    <NetTerminal kind="output" node="loop" terminal="LAST" name="OUT"/>
  </Network>
  <Network name="walk" type="iterator">
    <Node name="c" type="TestCounter"/>
    <Node name="r" type="TestReadAhead"><Parameter name="AHEAD" type="int" value="2"/></Node>
    <Node name="limit" type="Constant"><Parameter name="VALUE" type="int" value="1"/></Node>
    <Node name="less" type="TestLessThan"/>
    <Link id="1" from="c" output="OUTPUT" to="r" input="INPUT"/>
    <Link id="2" from="r" output="OUTPUT" to="less" input="VALUE"/>
    <Link id="3" from="limit" output="VALUE" to="less" input="LIMIT"/>
    <NetTerminal kind="output" node="c" terminal="OUTPUT" name="LAST"/>
    <NetTerminal kind="condition" node="less" terminal="OUTPUT" name="GO"/>
  </Network>)");
   std::unique_ptr<Network> net = probed.build();
   Recorder counts;
   probed.dictionary.connect(1, &counts);
   EXPECT_EQ(intOf(net->getOutput(0, 0)), 0);
   EXPECT_EQ(intOf(net->getOutput(0, 0)), 0);  // kept: no second walk
   EXPECT_EQ(intOf(net->getOutput(0, 1)), 0);
   EXPECT_EQ(counts.seen, frames({2, 0, 3, 1, 2, 0, 3, 1}));
}

// A sub-network used twice carries its inner link twice: the link is listed
// once and both instances deliver to it.
TEST(ProbeDeliveryTest, TheDictionaryHoldsTheLinksWhileTheNetworkLives) {
   Probed probed(R"(
  <Network name="MAIN" type="plain">
    <Node name="c" type="TestCounter"/>
    <Node name="i1" type="twice"/>
    <Node name="i2" type="twice"/>
    <Link id="1" from="c" output="OUTPUT" to="i1" input="X"/>
    <Link id="2" from="c" output="OUTPUT" to="i2" input="X"/>
    <NetTerminal kind="output" node="i1" terminal="Y" name="Y1"/>
    <NetTerminal kind="output" node="i2" terminal="Y" name="Y2"/>
  </Network>
  <Network name="twice" type="plain">
    <Node name="p" type="TestPassOn"/>
    <Node name="q" type="TestPassOn"/>
    <Link id="5" from="p" output="OUTPUT" to="q" input="INPUT"/>
    <NetTerminal kind="input" node="p" terminal="INPUT" name="X"/>
    <NetTerminal kind="output" node="q" terminal="OUTPUT" name="Y"/>
  </Network>
  <Network name="unused" type="plain">
    <Node name="loop" type="TestPassOn"/>
    <Link id="9" from="loop" output="OUTPUT" to="loop" input="INPUT"/>
  </Network>)");
   EXPECT_TRUE(probed.ids().empty());
   std::unique_ptr<Network> net = probed.build();
   EXPECT_EQ(probed.ids(), (std::vector<int>{1, 2, 5}));
   {
      std::unique_ptr<Network> second = probed.build();
      EXPECT_EQ(probed.ids(), (std::vector<int>{1, 2, 5}));
   }
   EXPECT_EQ(probed.ids(), (std::vector<int>{1, 2, 5}));

   Recorder inner;
   probed.dictionary.connect(5, &inner);
   for (int frame : {0, 1}) {
      net->getOutput(0, frame);
      net->getOutput(1, frame);
   }
   EXPECT_EQ(inner.seen, frames({0, 0, 1, 1}));

   UIProbeLink *watched = probed.dictionary.snapshot().begin()->first;
   probed.dictionary.connect(watched->getId(), &inner);
   net.reset();
   EXPECT_TRUE(probed.ids().empty());
   EXPECT_FALSE(watched->isObserved());
}

// A runner lists the links as soon as the document is loaded: a client can
// watch one before the network exists and gets its values once it runs.
TEST(ProbeDeliveryTest, ListedLinksCanBeWatchedBeforeTheNetworkIsBuilt) {
   Probed probed(std::string(counterThroughPassOn) + R"(
  <Network name="unused" type="plain">
    <Node name="loop" type="TestPassOn"/>
    <Link id="9" from="loop" output="OUTPUT" to="loop" input="INPUT"/>
  </Network>)");
   probed.doc->listProbeLinks();
   auto listed = [&] {
      std::vector<std::pair<int, bool>> entries;
      probed.dictionary.forEach(
          [&](UIProbeLink *link, UIProbeLinkNode *node) { entries.emplace_back(link->getId(), node != nullptr); });
      std::sort(entries.begin(), entries.end());
      return entries;
   };
   using Entries = std::vector<std::pair<int, bool>>;
   EXPECT_EQ(listed(), (Entries{{1, false}, {9, false}}));
   Recorder early;
   ASSERT_TRUE(probed.dictionary.connect(1, &early));
   {
      std::unique_ptr<Network> net = probed.build();
      EXPECT_EQ(listed(), (Entries{{1, true}, {9, false}}));
      EXPECT_EQ(intOf(net->getOutput(0, 1)), 1);
   }
   EXPECT_EQ(early.seen, frames({1}));
   // Still listed and watched once the network has gone.
   EXPECT_EQ(listed(), (Entries{{1, false}, {9, false}}));
   std::unique_ptr<Network> again = probed.build();
   again->getOutput(0, 2);
   EXPECT_EQ(early.seen, frames({1, 2}));
}

// A document deleted before its network takes its links along; the network
// still runs, without delivering.
TEST(ProbeDeliveryTest, TheNetworkOutlivesItsDocument) {
   Probed probed(counterThroughPassOn);
   std::unique_ptr<Network> net = probed.build();
   Recorder late;
   probed.dictionary.connect(1, &late);
   probed.doc.reset();
   EXPECT_EQ(probed.dictionary.size(), 0u);
   EXPECT_EQ(intOf(net->getOutput(0, 4)), 4);
   EXPECT_TRUE(late.seen.empty());
}

// A client thread registers and unregisters while the network runs: a
// registered observer gets values, each with its own count, and none after
// it has left.
TEST(ProbeDeliveryTest, ObserversComeAndGoWhileTheNetworkRuns) {
   Probed probed(R"(
  <Network name="MAIN" type="plain">
    <Node name="loop" type="count"/>
    <NetTerminal kind="output" node="loop" terminal="LAST" name="OUT"/>
  </Network>)" + countingLoop(100000));
   std::unique_ptr<Network> net = probed.build();

   class Checker : public Watcher {
    public:
      std::atomic<int> wrong{0};
      void notify(ObjectRef value, int count) override {
         if (intOf(value) != count) ++wrong;
         Watcher::notify(value, count);
      }
   } checker;
   std::atomic<bool> done{false}, joined{false};
   std::thread client([&] {
      while (!done.load()) {
         checker.registered = true;
         probed.dictionary.connect(11, &checker);
         joined = true;
         const int before = checker.received;
         for (int spin = 0; spin < 10000 && checker.received == before && !done.load(); ++spin)
            std::this_thread::yield();
         probed.dictionary.disconnect(11, &checker);
         checker.registered = false;
      }
   });
   while (!joined.load()) std::this_thread::yield();
   EXPECT_EQ(intOf(net->getOutput(0, 0)), 99999);
   done = true;
   client.join();
   EXPECT_GT(checker.received, 0);
   EXPECT_EQ(checker.late, 0);
   EXPECT_EQ(checker.wrong, 0);
}
