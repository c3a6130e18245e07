/*
 * Checks the reference-counted handles and the counter and mutex types: how counts move on copy,
 * assignment, downcast and registered conversion, what is thrown when a cast or a dereference
 * fails, and that objects end once. Objects derived from Counted add to one static counter in
 * destroy(), which the HandleTest fixture sets back to 0 before each of its tests, so an expected
 * total holds only within one test. The registrations at namespace scope supply the conversions
 * that handles fall back on when the object is not itself of the wanted type.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ObjectParser.h"
#include "nvtest.h"

using namespace NV;
using NV::test::capturedStderr;
using NV::test::thrownMessage;
using NV::test::thrownText;

namespace {

// Counts every destroy() so that a test can prove each object ends once.
struct Counted : Object {
   // Atomic, because a reference count gone wrong in the threaded test could run destroy() on
   // several threads at once.
   static std::atomic<int> destroyed;
   int id = 0;
   void destroy() override {
      ++destroyed;
      Object::destroy();
   }
   void printOn(std::ostream &out) const override { out << "<Counted " << id << " >"; }
};
std::atomic<int> Counted::destroyed{0};

// Being a Counted itself, it reaches a Counted handle by a plain cast and needs no registration.
struct CountedChild : Counted {};
struct Unrelated : Object {
   void printOn(std::ostream &out) const override { out << "<Unrelated >"; }
};
// A type with a conversion row but no entry for Counted.
struct RowOnly : Object {
   void printOn(std::ostream &out) const override { out << "<RowOnly >"; }
};
// A type whose registered conversion to Counted answers the wrong type.
struct Liar : Object {
   void printOn(std::ostream &out) const override { out << "<Liar >"; }
};
// A type that converts properly to Counted.
struct Convertible : Object {
   int id = 7;
   void printOn(std::ostream &out) const override { out << "<Convertible >"; }
};

// The reference form of dynamic_cast throws std::bad_cast if the source is not a Convertible. The
// handle returned holds the one reference to the new object.
ObjectRef toCounted(ObjectRef in) {
   Counted *c = new Counted;
   c->id = dynamic_cast<Convertible &>(*in).id;
   return ObjectRef(c);
}
// Serves two registrations: for RowOnly, Unrelated is the promised result, while for Liar it
// contradicts the registered target.
ObjectRef toUnrelated(ObjectRef) { return ObjectRef(new Unrelated); }

}  // namespace

NV_REGISTER_CONVERSION(Convertible, Counted, toCounted);
NV_REGISTER_CONVERSION(Liar, Counted, toUnrelated);
// Unrelated is registered only as a target, so a cast from it fails at a different point than one
// from RowOnly; the two stderr texts in ConversionTableFailures tell them apart.
NV_REGISTER_CONVERSION(RowOnly, Unrelated, toUnrelated);

class HandleTest : public ::testing::Test {
 protected:
   void SetUp() override { Counted::destroyed = 0; }
};

TEST_F(HandleTest, CountsAreExactAndDestroyHappensOnce) {
   {
      // The raw pointer is kept just for looking at the count. The handles own the object, so raw
      // must not be used once the outer block ends.
      Counted *raw = new Counted;
      RCPtr<Counted> a(raw);
      EXPECT_EQ(raw->getRefCount(), 1);
      {
         RCPtr<Counted> b(a);
         EXPECT_EQ(raw->getRefCount(), 2);
         ObjectRef c = b;  // upcast shares
         EXPECT_EQ(raw->getRefCount(), 3);
         EXPECT_EQ(c.get(), raw);
      }
      EXPECT_EQ(raw->getRefCount(), 1);
      EXPECT_EQ(Counted::destroyed, 0);
   }
   EXPECT_EQ(Counted::destroyed, 1);
}

TEST_F(HandleTest, SelfAssignmentAndSamePointerChangeNothing) {
   Counted *raw = new Counted;
   RCPtr<Counted> a(raw);
   RCPtr<Counted> &alias = a;
   // Releasing the old object before taking the new one would destroy it here, since a holds the
   // only reference.
   a = alias;
   // The handle already holds raw and must not take it over a second time; the final count of 2
   // comes from a and o alone.
   a = raw;
   ObjectRef o(a);
   o = static_cast<Counted *>(raw);
   EXPECT_EQ(raw->getRefCount(), 2);
   EXPECT_EQ(Counted::destroyed, 0);
}

TEST_F(HandleTest, RawPointerAssignment) {
   RCPtr<Counted> a(new Counted);
   a = static_cast<Counted *>(nullptr);  // own type: released, handle null
   EXPECT_EQ(a.get(), nullptr);
   EXPECT_EQ(Counted::destroyed, 1);

   Counted *held = new Counted;
   ObjectRef o(held);
   CountedChild *none = nullptr;
   // Unlike a null pointer of the handle's own type, one of another type is refused, and o keeps
   // both its object and its count.
   std::string text = thrownText<PtrCastException<CountedChild, Object>>([&] { o = none; });
   // rfind from position 0 can match only at the start, which makes this a prefix check.
   EXPECT_EQ(text.rfind("Cast error: Trying to cast RCPtr <", 0), 0u) << text;
   EXPECT_NE(text.find(typeid(CountedChild).name()), std::string::npos);
   EXPECT_NE(text.find(") into RCPtr<" + std::string(typeid(Object).name()) + ">\n"), std::string::npos);
   EXPECT_EQ(o.get(), held);
   EXPECT_EQ(held->getRefCount(), 1);

   o = new CountedChild;  // another type that converts: adopted, old released
   // Two by now: the Counted released at the top, and held, which the new object has just
   // replaced.
   EXPECT_EQ(Counted::destroyed, 2);
   EXPECT_EQ(o->getRefCount(), 1);
}

TEST_F(HandleTest, DowncastSharesWithoutConversion) {
   ObjectRef o(new CountedChild);
   RCPtr<Counted> c(o);
   EXPECT_EQ(c.get(), o.get());
   EXPECT_EQ(o->getRefCount(), 2);
   RCPtr<Counted> d;
   d = o;
   EXPECT_EQ(o->getRefCount(), 3);
}

TEST_F(HandleTest, ConversionTableFailures) {
   struct Case {
      ObjectRef source;
      std::string stderrText;
   };
   // The first two report a failed lookup on stderr. Liar has a matching registration, so nothing
   // is printed and the failure comes from the wrong answer of its function.
   Case cases[] = {
       {ObjectRef(new Unrelated), "Cannot cast\nThis needs to throw an exception\n"},
       {ObjectRef(new RowOnly), "Cannot cast this to type requested\nThis needs to throw an exception\n"},
       {ObjectRef(new Liar), ""},
   };
   for (Case &c : cases) {
      std::string message;
      std::string err = capturedStderr([&] { message = thrownMessage([&] { RCPtr<Counted> h(c.source); }); });
      EXPECT_EQ(err, c.stderrText);
      EXPECT_EQ(message, "Something is wrong in RCPtr::operator=, this should not happen.");
   }
   // A failed assignment keeps the handle's object.
   Counted *kept = new Counted;
   RCPtr<Counted> h(kept);
   capturedStderr([&] { thrownMessage([&] { h = cases[0].source; }); });
   EXPECT_EQ(h.get(), kept);
   EXPECT_EQ(kept->getRefCount(), 1);
}

TEST_F(HandleTest, RegisteredConversionGivesTheCallerOneReference) {
   ObjectRef source(new Convertible);
   RCPtr<Counted> converted(source);
   ASSERT_NE(converted.get(), nullptr);
   EXPECT_EQ(converted->id, 7);
   // The conversion builds a new object, so source and result each have a count of 1. A 2 here
   // would mean that a temporary handle's reference was left behind and the object would outlive
   // its last handle.
   EXPECT_EQ(converted->getRefCount(), 1);
   EXPECT_EQ(source->getRefCount(), 1);
   converted = RCPtr<Counted>();
   EXPECT_EQ(Counted::destroyed, 1);
}

TEST_F(HandleTest, NullHandlesFailCleanly) {
   ObjectRef empty;
   EXPECT_EQ(thrownMessage([&] { empty->isNil(); }), "Dereferencing a null handle");
   EXPECT_EQ(thrownMessage([&] { (void)*empty; }), "Dereferencing a null handle");
   RCPtr<Counted> converted(empty);  // a null handle converts to a null handle
   EXPECT_EQ(converted.get(), nullptr);
   std::ostringstream out;
   out << empty;
   EXPECT_EQ(out.str(), "nil");
}

TEST_F(HandleTest, UnwindingReleasesEveryObjectOnce) {
   try {
      std::vector<ObjectRef> held;
      for (int i = 0; i < 10; i++) held.push_back(ObjectRef(new Counted));
      // A second reference to the fourth object, which must not lead to an eleventh destruction.
      // Both locals of the try block are unwound before the handler runs.
      RCPtr<Counted> extra(held[3]);
      throw new GeneralException("boom", __FILE__, __LINE__);
   } catch (BaseException *e) {
      // The exception was thrown by pointer, so the code that catches it has to delete it.
      delete e;
   }
   EXPECT_EQ(Counted::destroyed, 10);
}

TEST_F(HandleTest, CountsSurviveManyThreads) {
   RCPtr<Counted> shared(new Counted);
   std::vector<std::thread> threads;
   for (int t = 0; t < 4; t++)
      threads.emplace_back([&shared] {
         for (int i = 0; i < 100000; i++) {
            // The copy adds a reference and drops it at the closing brace. Over four threads that
            // makes 400000 pairs of changes, and a single lost update would leave a count other
            // than 1 or end the object early.
            RCPtr<Counted> copy(shared);
         }
      });
   for (auto &t : threads) t.join();
   EXPECT_EQ(shared->getRefCount(), 1);
   EXPECT_EQ(Counted::destroyed, 0);
}

TEST_F(HandleTest, CopiesAreNewObjects) {
   Counted original;
   // ref() raises the count without a handle, so a copy that took the count along would not show
   // 1.
   original.ref();
   original.ref();
   Counted copy(original);
   EXPECT_EQ(copy.getRefCount(), 1);
   copy = original;
   EXPECT_EQ(copy.getRefCount(), 1);

   String text("abc");
   RCPtr<String> first(new String(text));
   RCPtr<String> second(new String(*first));
   EXPECT_EQ(*second, "abc");
   EXPECT_EQ(second->getRefCount(), 1);
}

TEST_F(HandleTest, ObjectDefaultsRefuse) {
   ObjectRef o(new Counted);
   // Counted overrides neither clone() nor readFrom(), so both calls reach the versions of Object.
   EXPECT_EQ(thrownMessage([&] { o->clone(); }),
             std::string("Method clone() not implemented for this object : ") + typeid(Counted).name());
   std::istringstream in("x");
   std::string text = thrownText<GeneralException>([&] { o->readFrom(in); });
   // The number after "line " is left out of the search, so the test does not depend on where in
   // the header the throw stands.
   EXPECT_NE(text.find("rede-zoda/include/Object.h line "), std::string::npos) << text;
   EXPECT_NE(text.find(": Trying to read undefined Object\n"), std::string::npos) << text;
}

TEST(FastMutexTest, ExcludesUnderContention) {
   FastMutex mutex;
   // A plain long, so that only the lock protects it: without exclusion, overlapping increments
   // could leave the total short of 160000.
   long counter = 0;
   std::vector<std::thread> threads;
   for (int t = 0; t < 8; t++)
      threads.emplace_back([&] {
         for (int i = 0; i < 20000; i++) {
            FastLock lock(mutex);
            ++counter;
         }
      });
   for (auto &t : threads) t.join();
   EXPECT_EQ(counter, 8 * 20000);
}

TEST(AtomicCounterTest, DecAnswersWhetherReferencesRemain) {
   // Starting from 2, the first dec() leaves 1 and answers true, and the second leaves 0 and
   // answers false.
   AtomicCounter c(2);
   EXPECT_TRUE(c.dec());
   EXPECT_FALSE(c.dec());
   EXPECT_FALSE(c.dec());  // below zero is also "none left"
}
