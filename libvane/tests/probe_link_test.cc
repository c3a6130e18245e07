#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "UIDocument.h"

using namespace NV;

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
