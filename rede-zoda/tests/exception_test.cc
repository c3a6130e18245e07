/*
 * Checks how exceptions print and how they are chained as they pass up through several levels.
 * Exceptions travel as pointers, and add() gives back the object that stands for the whole chain,
 * so callers carry on with its result. A probe that logs its own freezing and deletion makes order
 * and ownership visible.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "ObjectParser.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

namespace {

// Records its deletion and freezing so that chains can be checked.
struct Probe : BaseException {
   // Not owned: the log must outlive the probe, whose destructor still writes to it.
   std::vector<std::string> *log;
   std::string name;
   Probe(std::vector<std::string> *_log, std::string _name) : log(_log), name(std::move(_name)) {}
   void print(std::ostream &out) override { out << name << std::endl; }
   void freeze() override { log->push_back("freeze " + name); }
   ~Probe() override { log->push_back("delete " + name); }
};

}  // namespace

TEST(ExceptionTest, PrintForms) {
   GeneralException general("something failed", "some/file.cc", 12);
   EXPECT_EQ(printedText(general), "some/file.cc line 12: something failed\n");

   ParsingException parsing("bad text");
   EXPECT_EQ(printedText(parsing), "bad text\n");

   CastException<int> cast("");
   EXPECT_EQ(printedText(cast), std::string("Cast error: Trying to cast ObjectRef () into ") + typeid(int).name() + "\n");

   CastException<float> named("XYZ");
   EXPECT_EQ(printedText(named), std::string("Cast error: Trying to cast ObjectRef (XYZ) into ") + typeid(float).name() + "\n");

   String s;
   PtrCastException<String, Object> ptr(&s);
   EXPECT_EQ(printedText(ptr), std::string("Cast error: Trying to cast RCPtr <") + typeid(String).name() + "> (" +
                               typeid(String).name() + ") into RCPtr<" + typeid(Object).name() + ">\n");
}

TEST(ExceptionTest, ChainsGrowInOrderAndDeleteEachMemberOnce) {
   std::vector<std::string> log;
   BaseException *first = new Probe(&log, "a");
   // Adding to a plain exception yields a new stack that holds both, while adding to a stack
   // extends it in place and returns the same pointer.
   BaseException *chain = first->add(new Probe(&log, "b"));
   ASSERT_NE(chain, first);
   ASSERT_NE(dynamic_cast<ExceptionStack *>(chain), nullptr);
   EXPECT_EQ(chain->add(new Probe(&log, "c")), chain);
   EXPECT_EQ(printedText(*chain), "a\nb\nc\n");

   chain->freeze();
   EXPECT_EQ(log, (std::vector<std::string>{"freeze a", "freeze b", "freeze c"}));
   log.clear();
   // The chain owns its members, so this one delete frees all three; deleting first as well would
   // free it twice.
   delete chain;
   EXPECT_EQ(log, (std::vector<std::string>{"delete a", "delete b", "delete c"}));
}

TEST(ExceptionTest, ThrownChainReachesTheCatcherWithEveryLevel) {
   auto inner = [] { throw new ParsingException("first failure"); };
   auto middle = [&] {
      try {
         inner();
      } catch (BaseException *e) {
         // Throws the result of add(), since a bare rethrow would pass on only the inner pointer
         // without the added level.
         throw e->add(new GeneralException("while reading", "middle.cc", 3));
      }
   };
   std::string text = NV::test::thrownText<ExceptionStack>(middle);
   EXPECT_EQ(text, "first failure\nmiddle.cc line 3: while reading\n");
}
