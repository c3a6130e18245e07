#include <gtest/gtest.h>

#include <sstream>

#include "UIDocument.h"
#include "nvtest.h"

using namespace NV;
using NV::test::thrownMessage;

namespace {

// Writes down every notification it gets, as "sender:Event(details)".
class Recorder : public UIDocument::UIDocumentObserverIF,
                 public UINetwork::UINetworkObserverIF,
                 public UINode::UINodeObserverIF {
 public:
   std::vector<std::string> trace;

   void watch(UIDocument *doc) { doc->registerEvents(this); }
   void watch(UINetwork *net) { net->registerEvents(this); }
   void watch(UINode *node) { node->registerEvents(this); }
   std::vector<std::string> take() { return std::exchange(trace, {}); }

   void notifyChanged(const UIDocument *) override { add("doc", "Changed"); }
   void notifyNetworkRemoved(const UIDocument *, const UINetwork *net) override { add("doc", "NetworkRemoved", net->getName()); }
   void notifyNetworkAdded(const UIDocument *, const UINetwork *net) override { add("doc", "NetworkAdded", net->getName()); }
   void notifyParametersChanged(const UIDocument *, const ItemInfo *param) override { add("doc", "ParametersChanged", param->name); }
   void notifyNameChanged(const UIDocument *, const std::string &name) override { add("doc", "NameChanged", name); }
   void notifyPathChanged(const UIDocument *, std::string path) override { add("doc", "PathChanged", path); }
   void notifyCategoryChanged(const UIDocument *, const std::string &text) override { add("doc", "CategoryChanged", text); }
   void notifyCommentsChanged(const UIDocument *, const std::string &text) override { add("doc", "CommentsChanged", text); }
   void notifyDestroyed(const UIDocument *) override { add("doc", "Destroyed"); }

   void notifyChanged(const UINetwork *net) override { add(net->getName(), "Changed"); }
   void notifyNodeRemoved(const UINetwork *net, const UINode *node) override { add(net->getName(), "NodeRemoved", node->getName()); }
   void notifyNodeAdded(const UINetwork *net, const UINode *node) override { add(net->getName(), "NodeAdded", node->getName()); }
   void notifyLinkRemoved(const UINetwork *net, const UILink *link) override { add(net->getName(), "LinkRemoved", link->getId()); }
   void notifyLinkAdded(const UINetwork *net, const UILink *link) override { add(net->getName(), "LinkAdded", link->getId()); }
   void notifyNoteRemoved(const UINetwork *net, const UINote *note) override { add(net->getName(), "NoteRemoved", note->getLabel()); }
   void notifyNoteAdded(const UINetwork *net, const UINote *note) override { add(net->getName(), "NoteAdded", note->getLabel()); }
   void notifyNetTerminalRemoved(const UINetwork *net, const UINetTerminal *t) override { add(net->getName(), "NetTerminalRemoved", t->getName()); }
   void notifyNetTerminalAdded(const UINetwork *net, const UINetTerminal *t) override { add(net->getName(), "NetTerminalAdded", t->getName()); }
   void notifyNameChanged(const UINetwork *net, const std::string &from, const std::string &to) override {
      add(net->getName(), "NameChanged", from + "," + to);
   }
   void notifyDescriptionChanged(const UINetwork *net, const std::string &text) override { add(net->getName(), "DescriptionChanged", text); }
   void notifyDestroyed(const UINetwork *net) override { add(net->getName(), "Destroyed"); }

   void notifyChanged(const UINode *node) override { add(node->getName(), "Changed"); }
   void notifyTerminalRemoved(const UINode *node, const UITerminal *t) override { add(node->getName(), "TerminalRemoved", t->getName()); }
   void notifyTerminalAdded(const UINode *node, const UITerminal *t) override { add(node->getName(), "TerminalAdded", t->getName()); }
   void notifyParametersChanged(const UINode *node, const UINodeParameters *) override { add(node->getName(), "ParametersChanged"); }
   void notifyDestroyed(const UINode *node) override { add(node->getName(), "Destroyed"); }
   void notifyPositionChanged(const UINode *node, double x, double y) override {
      add(node->getName(), "PositionChanged", std::to_string(int(x)) + "," + std::to_string(int(y)));
   }
   void notifyNameChanged(const UINode *node, const std::string &name) override { add(node->getName(), "NameChanged", name); }
   void notifyTypeChanged(const UINode *node, const std::string &type) override { add(node->getName(), "TypeChanged", type); }

 private:
   template <class D>
   void add(const std::string &sender, const char *event, const D &details) {
      std::ostringstream entry;
      entry << sender << ":" << event << "(" << details << ")";
      trace.push_back(entry.str());
   }
   void add(const std::string &sender, const char *event) { trace.push_back(sender + ":" + event); }
};

// Overrides nothing but notifyChanged: each notification reaches it as one call.
class ChangedOnly : public UIDocument::UIDocumentObserverIF,
                    public UINetwork::UINetworkObserverIF,
                    public UINode::UINodeObserverIF {
 public:
   std::vector<std::string> senders;
   void notifyChanged(const UIDocument *) override { senders.push_back("doc"); }
   void notifyChanged(const UINetwork *net) override { senders.push_back(net->getName()); }
   void notifyChanged(const UINode *node) override { senders.push_back(node->getName()); }
};

using Trace = std::vector<std::string>;

}  // namespace

TEST(DocumentModelTest, EditsNotifyInOrder) {
   Recorder rec;
   auto doc = std::make_unique<UIDocument>("Untitled");
   auto watch = [&](auto target) { rec.watch(target); };
   watch(doc.get());

   UINetwork *net = doc->addNetwork("MAIN", UINetwork::plain);
   EXPECT_EQ(rec.take(), (Trace{"doc:NetworkAdded(MAIN)", "doc:Changed"}));
   watch(net);
   UINode *a = net->createNode("a", "Load", 0, 0);
   UINode *b = net->createNode("b", "Save", 10, 0);
   EXPECT_EQ(rec.take(), (Trace{"MAIN:NodeAdded(a)", "doc:Changed", "MAIN:NodeAdded(b)", "doc:Changed"}));
   watch(a);
   watch(b);

   ASSERT_NE(net->createLink(a->getOutputNamed("OUTPUT"), b->getInputNamed("INPUT")), nullptr);
   a->setPos(5, 6);
   a->rename("a2");
   UINote *note = net->createNote("hello", "text", 1, 2, true);
   EXPECT_EQ(rec.take(), (Trace{"MAIN:LinkAdded(1)", "doc:Changed", "a:PositionChanged(5,6)", "doc:Changed",
                                "a2:NameChanged(a2)", "doc:Changed", "MAIN:NoteAdded(hello)", "doc:Changed"}));

   // Note setters only store.
   doc->setModified(false);
   rec.take();
   note->setLabel("bye");
   note->setText("other");
   note->setPos(3, 4);
   EXPECT_EQ(rec.take(), Trace{});
   EXPECT_FALSE(doc->isModified());

   b->addTerminal("X", UINetTerminal::INPUT, "any", "extra");
   new UINetTerminal(b->getOutputNamed("OUTPUT"), UINetTerminal::OUTPUT, "OUT");
   EXPECT_EQ(rec.take(), (Trace{"b:TerminalAdded(X)", "doc:Changed", "MAIN:NetTerminalAdded(OUT)", "doc:Changed"}));

   // A removed node's links and network terminals go first; it dies after its notice.
   net->removeNode(b, true);
   EXPECT_EQ(rec.take(), (Trace{"MAIN:LinkRemoved(1)", "MAIN:NetTerminalRemoved(OUT)", "MAIN:NodeRemoved(b)",
                                "b:Destroyed", "doc:Changed"}));

   net->rename("TOP");
   net->setDescription("top level");
   doc->setPath("/tmp/x.n");
   doc->setCategory("A:B");
   doc->setCategory("A:B");
   doc->setComments("hi");
   doc->addParameterText("P", "1", "int", "");
   doc->setModified(false);
   doc->setModified(false);
   EXPECT_EQ(rec.take(), (Trace{"TOP:NameChanged(MAIN,TOP)", "doc:Changed", "TOP:DescriptionChanged(top level)",
                                "doc:Changed", "doc:PathChanged(/tmp/x.n)", "doc:CategoryChanged(A:B)", "doc:Changed",
                                "doc:CommentsChanged(hi)", "doc:Changed", "doc:ParametersChanged(P)", "doc:Changed",
                                "doc:Changed"}));

   doc->removeNetwork(net, true);
   EXPECT_EQ(rec.take(), (Trace{"doc:NetworkRemoved(TOP)", "TOP:NodeRemoved(a2)", "a2:Destroyed",
                                "TOP:NoteRemoved(bye)", "TOP:Destroyed", "doc:Changed"}));
   doc.reset();
   EXPECT_EQ(rec.take(), Trace{"doc:Destroyed"});
}

TEST(DocumentModelTest, NotifyChangedAloneHearsEveryNotification) {
   Recorder rec;
   ChangedOnly plain;
   auto doc = std::make_unique<UIDocument>("Untitled");
   rec.watch(doc.get());
   doc->registerEvents(&plain);
   UINetwork *net = doc->addNetwork("MAIN", UINetwork::plain);
   net->registerEvents(&rec);
   net->registerEvents(&plain);
   UINode *a = net->createNode("a", "Load", 0, 0);
   a->registerEvents(&rec);
   a->registerEvents(&plain);
   UINode *b = net->createNode("b", "Save", 0, 0);
   net->createLink(a->getOutputNamed("OUTPUT"), b->getInputNamed("INPUT"));
   a->setPos(1, 1);
   a->rename("c");
   a->addTerminal("T", UINetTerminal::OUTPUT);
   a->getParameters()->updateNetParams(a->getParameters()->get_textParams());
   new UINetTerminal(a->getOutputNamed("T"), UINetTerminal::CONDITION, "C");
   a->getOutputNamed("T")->removeNetTerminal();
   delete a->getOutputNamed("T");
   net->rename("TOP");
   net->setDescription("d");
   net->createNote("n", "", 0, 0, true);
   doc->setPath("p");
   doc->setCategory("c");
   doc->setComments("c");
   doc->addParameterText("P", "", "any", "");
   net->removeNode(a, true);
   doc->removeNetwork(net, true);
   doc.reset();

   Trace senders;
   for (const std::string &entry : rec.trace) senders.push_back(entry.substr(0, entry.find(':')));
   EXPECT_EQ(plain.senders, senders);
   EXPECT_GT(senders.size(), 30u);
}

TEST(DocumentModelTest, SubNetworkNodesFollowTheNetworkInterface) {
   Recorder rec;
   UIDocument doc("Untitled");
   UINetwork *main = doc.addNetwork("MAIN", UINetwork::plain);
   UINetwork *sub = doc.addNetwork("sub", UINetwork::iterator);
   UINode *inner = sub->createNode("inner", "Save", 0, 0);
   UINode *user = main->createNode("sub_0", "sub", 0, 0);
   main->addNode(user);  // already there: nothing happens
   EXPECT_TRUE(user->getInputs().empty());
   UINode *source = main->createNode("src", "Load", 0, 0);
   rec.watch(&doc);
   rec.watch(main);
   rec.watch(sub);
   rec.watch(user);

   new UINetTerminal(inner->getInputNamed("INPUT"), UINetTerminal::INPUT, "IN", "any", "in");
   new UINetTerminal(inner->getOutputNamed("OUTPUT"), UINetTerminal::CONDITION, "CONDITION");
   EXPECT_EQ(rec.take(), (Trace{"sub:NetTerminalAdded(IN)", "sub_0:TerminalAdded(IN)", "doc:Changed", "doc:Changed",
                                "sub:NetTerminalAdded(CONDITION)", "doc:Changed"}));
   ASSERT_EQ(user->getInputs().size(), 1u);
   EXPECT_EQ(user->getInputs()[0]->getDescription(), "in");
   ASSERT_NE(main->createLink(source->getOutputNamed("OUTPUT"), user->getInputNamed("IN")), nullptr);
   rec.take();

   // The network terminal goes: the user loses its terminal and the link on it.
   inner->getInputNamed("INPUT")->removeNetTerminal();
   EXPECT_EQ(rec.take(), (Trace{"sub:NetTerminalRemoved(IN)", "MAIN:LinkRemoved(1)", "sub_0:TerminalRemoved(IN)",
                                "doc:Changed", "doc:Changed"}));
   EXPECT_TRUE(user->getInputs().empty());
   EXPECT_TRUE(main->getLinks().empty());

   // A subnet_param in the sub-network becomes a parameter of its users.
   ItemInfo *file = inner->getParameters()->getParamNamed("FILENAME");
   file->type = "subnet_param";
   file->value = "OUTFILE";
   inner->getParameters()->updateNetParams(inner->getParameters()->get_textParams());
   rec.take();
   sub->interfaceChangeNotify();
   EXPECT_EQ(rec.take(), (Trace{"sub_0:ParametersChanged", "doc:Changed"}));
   EXPECT_EQ(*user->getParameters()->get_textParams().at(0), (ItemInfo{"OUTFILE", "any", "", ""}));
   std::vector<ItemInfo *> declared;
   main->insertNetParams(declared);
   EXPECT_TRUE(declared.empty());
   sub->insertNetParams(declared);
   sub->insertNetParams(declared);
   ASSERT_EQ(declared.size(), 1u);
   EXPECT_EQ(*declared[0], (ItemInfo{"OUTFILE", "any", "", ""}));

   // Renaming the network retypes its users.
   sub->rename("loop");
   EXPECT_EQ(rec.take(), (Trace{"loop:NameChanged(sub,loop)", "sub_0:TypeChanged(loop)", "doc:Changed"}));
   EXPECT_EQ(user->getType(), "loop");
}

TEST(DocumentModelTest, RefusalsLeaveTheModelAlone) {
   UIDocument doc("Untitled");
   UINetwork *main = doc.addNetwork("MAIN", UINetwork::plain);
   UINetwork *sub = doc.addNetwork("sub", UINetwork::plain);
   UINode *a = main->createNode("a", "Load", 0, 0);
   UINode *b = main->createNode("b", "Save", 0, 0);
   UINode *c = main->createNode("c", "Save", 0, 0);
   UINode *other = sub->createNode("other", "Save", 0, 0);
   main->createNode("user", "sub", 0, 0);

   EXPECT_EQ(thrownMessage([&] { doc.addNetwork("MAIN", UINetwork::iterator); }),
             "The document already has a network named 'MAIN'");
   EXPECT_EQ(thrownMessage([&] { doc.addNetwork("", UINetwork::plain); }), "A network needs a name");
   EXPECT_EQ(thrownMessage([&] { main->createNode("a", "Save", 0, 0); }), "Network 'MAIN' already has a node named 'a'");
   EXPECT_EQ(thrownMessage([&] { main->createNode("z", "", 0, 0); }), "A node needs a type");
   EXPECT_EQ(thrownMessage([&] { main->createNode("z", "MAIN", 0, 0); }),
             "Network 'MAIN' cannot hold a node of type 'MAIN': it would contain itself");
   EXPECT_EQ(thrownMessage([&] { sub->createNode("z", "MAIN", 0, 0); }),
             "Network 'sub' cannot hold a node of type 'MAIN': it would contain itself");
   EXPECT_EQ(thrownMessage([&] { b->rename("a"); }), "Network 'MAIN' already has a node named 'a'");
   EXPECT_EQ(thrownMessage([&] { main->rename("sub"); }), "The document already has a network named 'sub'");
   other->rename("x");
   sub->createNode("cycle", "later", 0, 0);
   EXPECT_EQ(thrownMessage([&] { main->rename("later"); }),
             "Network 'MAIN' cannot be named 'later': it would contain itself");
   EXPECT_EQ(main->getName(), "MAIN");
   EXPECT_EQ(doc.getNetworkNamed("MAIN"), main);
   EXPECT_EQ(doc.getNetworkNamed("later"), nullptr);
   EXPECT_EQ(thrownMessage([&] { a->addTerminal("OUTPUT", UINetTerminal::OUTPUT); }),
             "Node 'a' already has an output named 'OUTPUT'");
   EXPECT_EQ(thrownMessage([&] { new UINetTerminal(a->getOutputNamed("OUTPUT"), UINetTerminal::INPUT, "X"); }),
             "A network input cannot sit on output 'OUTPUT'");
   EXPECT_EQ(thrownMessage([&] { new UINetTerminal(nullptr, UINetTerminal::INPUT, "X"); }),
             "A network terminal needs a terminal of a node in a network");

   UITerminal *out = a->getOutputNamed("OUTPUT");
   UITerminal *inB = b->getInputNamed("INPUT");
   EXPECT_NE(main->createLink(out, inB), nullptr);
   EXPECT_EQ(main->createLink(out, inB), nullptr);                              // the same pair
   EXPECT_EQ(main->createLink(c->getOutputNamed("OUTPUT"), inB), nullptr);     // input already fed
   EXPECT_EQ(main->createLink(inB, c->getInputNamed("INPUT")), nullptr);       // starts at an input
   EXPECT_EQ(main->createLink(out, other->getInputNamed("INPUT")), nullptr);  // another network
   EXPECT_EQ(main->createLink(out, nullptr), nullptr);
   EXPECT_EQ(main->getLinks().size(), 1u);

   // Items of another network are not removed.
   main->removeNode(other, true);
   EXPECT_EQ(sub->getNodes().size(), 2u);
}

TEST(DocumentModelTest, DeletingATerminalRemovesItFromItsNode) {
   Recorder rec;
   UIDocument doc("Untitled");
   UINetwork *net = doc.addNetwork("MAIN", UINetwork::plain);
   UINode *a = net->createNode("a", "Load", 0, 0);
   UINode *b = net->createNode("b", "Unknown", 0, 0);
   UITerminal *in1 = b->addTerminal("IN1", UINetTerminal::INPUT);
   b->addTerminal("IN2", UINetTerminal::INPUT);
   net->createLink(a->getOutputNamed("OUTPUT"), in1);
   rec.watch(&doc);
   rec.watch(net);
   rec.watch(b);
   delete in1;
   EXPECT_EQ(rec.take(), (Trace{"MAIN:LinkRemoved(1)", "b:TerminalRemoved(IN1)", "doc:Changed"}));
   ASSERT_EQ(b->getInputs().size(), 1u);
   EXPECT_EQ(b->getInputs()[0]->getName(), "IN2");
}

TEST(DocumentModelTest, DetachedItemsBelongToTheCaller) {
   UIDocument doc("Untitled");
   UINetwork *main = doc.addNetwork("MAIN", UINetwork::plain);
   UINetwork *other = doc.addNetwork("other", UINetwork::plain);
   UINode *a = main->createNode("a", "Load", 0, 0);
   UINode *b = main->createNode("b", "Save", 0, 0);
   main->createLink(a->getOutputNamed("OUTPUT"), b->getInputNamed("INPUT"));
   main->removeNode(b, false);
   EXPECT_EQ(b->getNetwork(), nullptr);
   EXPECT_TRUE(main->getLinks().empty());
   EXPECT_EQ(main->getNodeNamed("b"), nullptr);
   b->rename("c");
   other->addNode(b);
   EXPECT_EQ(b->getNetwork(), other);
   EXPECT_EQ(other->getNodes(), std::vector<UINode *>{b});
   EXPECT_EQ(other->getNodeNamed("c"), b);
   a->rename("first");
   EXPECT_EQ(main->getNodeNamed("first"), a);
   EXPECT_EQ(main->getNodeNamed("a"), nullptr);
   other->rename("renamed");
   EXPECT_EQ(doc.getNetworkNamed("renamed"), other);
   EXPECT_EQ(doc.getNetworkNamed("other"), nullptr);

   doc.removeNetwork(other, false);
   EXPECT_EQ(doc.getNetworkNamed("renamed"), nullptr);
   EXPECT_EQ(doc.get_networks(), std::vector<UINetwork *>{main});
   EXPECT_EQ(other->getDocument(), nullptr);
   delete other;
}

TEST(DocumentModelTest, LoadReplacesTheNetworksAndAnnouncesEach) {
   Recorder rec;
   UIDocument doc("Untitled");
   UINetwork *old = doc.addNetwork("OLD", UINetwork::plain);
   rec.watch(&doc);
   rec.watch(old);
   const std::string text = "<Document version=\"1\">\n  <Network name=\"MAIN\" type=\"plain\"/>\n"
                            "  <Network name=\"sub\" type=\"iterator\"/>\n</Document>";
   doc.loadFromMemory(text.data(), static_cast<int>(text.size()));
   EXPECT_EQ(rec.take(), (Trace{"doc:NetworkRemoved(OLD)", "OLD:Destroyed", "doc:Changed", "doc:NetworkAdded(MAIN)",
                                "doc:NetworkAdded(sub)", "doc:Changed"}));
   EXPECT_FALSE(doc.isModified());
   EXPECT_EQ(doc.getNetworkNamed("sub")->getDocument(), &doc);
}
