/*
 * Exercises vectors whose elements are strings, nested vectors, reference-counted handles or plain
 * pointers, through their text form, binary form, indexing, range and clone. Input comes from
 * string streams or parse, and most results are compared as printed text or as the message thrown.
 * The groups differ in ownership: nested vectors are copied with their container, ObjectRef
 * elements are shared until clone, and pointer elements are never freed by the vector. Within a
 * test, later checks build on the contents and reference counts left by earlier steps.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Vector.h"
#include "nvtest.h"

using namespace NV;
using NV::test::capturedStderr;
using NV::test::parse;
using NV::test::print;
using NV::test::thrownMessage;
using NV::test::thrownText;

namespace {

std::string pretty(const Object &o) {
   std::ostringstream out;
   o.prettyPrint(out);
   return out.str();
}

typedef std::vector<std::string> Words;

// Returns the words by value, as a plain std::vector, so the result outlives the parsed object and
// compares directly with the table's words.
Words wordsOf(const ObjectRef &o) { return object_cast<Vector<std::string>>(o); }

ObjectRef intRef(int v) { return ObjectRef(NetCType<int>::alloc(v)); }

// An object without a copy rule of its own.
struct Uncopyable : Object {
   void printOn(std::ostream &out) const override { out << "<Uncopyable >"; }
};

}  // namespace

// The writer puts a backslash before a blank, a backslash, '>' and '}'. A newline or tab goes out
// bare and still comes back inside its word, so neither one parts words.
TEST(StringVectorTest, EscapedTextRoundTrips) {
   struct Case {
      Words words;
      const char *text;
   } cases[] = {
       {{"a b", "c>d"}, "<Vector<string> a\\ b c\\>d> "},
       {{"back\\slash", "brace}", "line\nbreak\ttab"}, "<Vector<string> back\\\\slash brace\\} line\nbreak\ttab> "},
       {{}, "<Vector<string> > "},
   };
   for (const Case &c : cases) {
      Vector<std::string> v;
      v.assign(c.words.begin(), c.words.end());
      EXPECT_EQ(print(v), c.text);
      EXPECT_EQ(wordsOf(parse(c.text)), c.words) << c.text;
   }
}

// An escaped character belongs to the word even where it would otherwise end the vector: in the
// last case the first '>' is text and the second one closes.
TEST(StringVectorTest, ReaderCases) {
   struct Case {
      const char *text;
      Words words;
   } cases[] = {
       {"<Vector<string>   a    b > ", {"a", "b"}},  // runs of blanks are one separator
       {"<Vector<string>  > ", {}},                 // an empty string is dropped
       {"<Vector<string> a}b c> ", {"a", "b", "c"}},  // an unescaped "}" separates
       {"<Vector<string> \\ > ", {" "}},
       {"<Vector x\\>> ", {"x>"}},
   };
   for (const Case &c : cases) {
      std::istringstream in(c.text);
      Vector<std::string> v;
      in >> v;
      EXPECT_EQ(static_cast<Words &>(v), c.words) << c.text;
   }

   // The reader appends; at the end of the stream completed elements stay.
   Vector<std::string> v;
   v.push_back("kept");
   // The stream ends before anything closes "two", so only "one" counts as complete and joins
   // "kept".
   std::istringstream cut("<Vector<string> one two");
   EXPECT_EQ(thrownMessage([&] { cut >> v; }), "Error reading String: '>' or '}' expected");
   EXPECT_EQ(static_cast<Words &>(v), (Words{"kept", "one"}));
   std::istringstream dangling("<Vector<string> a\\");
   EXPECT_EQ(thrownMessage([&] { dangling >> v; }), "Error reading String: '>' or '}' expected");

   v.assign({"a b", "c"});
   EXPECT_EQ(pretty(v), "a b\nc\n");
}

TEST(ValueVectorTest, RefusedOperationsAndTextForm) {
   // The messages carry typeid names, which vary by compiler, so the expected text is built from
   // typeid too.
   const std::string stringName = typeid(std::string).name();
   const std::string vectorName = typeid(Vector<float>).name();
   Vector<std::string> words(2);
   Vector<Vector<float>> frames(2);
   std::ostringstream out;
   std::istringstream in("\1\0\0\0");
   struct Case {
      std::function<void()> call;
      std::string message;
   } cases[] = {
       {[&] { words.serialize(out); }, "Sorry, can't serialize this kind of object (" + stringName + ")"},
       {[&] { words.unserialize(in); }, "Sorry, can't unserialize this kind of object (" + stringName + ")"},
       {[&] { words.getIndex(0); }, "Sorry, can't getIndex for this type of vector (" + stringName + ")"},
       {[&] { words.setIndex(5, intRef(1)); }, "Sorry, can't getIndex for this type of vector (" + stringName + ")"},
       {[&] { frames.serialize(out); }, "Sorry, can't serialize this kind of object (" + vectorName + ")"},
       {[&] { frames.getIndex(9); }, "Sorry, can't getIndex for this type of vector (" + vectorName + ")"},
   };
   // Indices 5 and 9 lie outside these two-element vectors, yet the message is about the type: the
   // element type is refused whatever the index.
   for (const Case &c : cases) EXPECT_EQ(thrownMessage(c.call), c.message);
   EXPECT_EQ(out.str(), "");

   // Object elements print and read in their own text form. This vector type
   // is not registered, so its name is "unknown", and "Vector" reads too.
   frames[0].assign({1, 2});
   // Each inner vector prints a trailing blank of its own and the outer one adds a separator,
   // hence the double blanks.
   EXPECT_EQ(print(frames), "<unknown <Vector<float> 1 2 >  <Vector<float> >  > ");
   std::istringstream text("<Vector <Vector<float> 3 > <Vector 4 5 > >");
   // Unlike the string reader, this one replaces what was there: two elements before, two after,
   // not four.
   text >> frames;
   ASSERT_EQ(frames.size(), 2u);
   EXPECT_EQ(static_cast<std::vector<float> &>(frames[1]), (std::vector<float>{4, 5}));

   RCPtr<Vector<Vector<float>>> copy(frames.clone());
   EXPECT_EQ(print(*copy), print(frames));
   EXPECT_NE(&(*copy)[0], &frames[0]);
}

TEST(HandleVectorTest, ElementsAreShared) {
   RCPtr<Vector<ObjectRef>> list(new Vector<ObjectRef>);
   list->push_back(intRef(1));
   list->push_back(ObjectRef(new String("s")));

   ObjectRef first = list->getIndex(0);
   EXPECT_EQ(first.get(), (*list)[0].get());
   EXPECT_EQ(first->getRefCount(), 2);

   // Both ends of a range are included, so (1, 1) yields one element, and it is the same object,
   // not a copy.
   RCPtr<Vector<ObjectRef>> part(list->range(1, 1));
   EXPECT_EQ((*part)[0].get(), (*list)[1].get());

   // clone, unlike range, copies the objects behind ObjectRef elements.
   RCPtr<Vector<ObjectRef>> deep(list->clone());
   EXPECT_NE((*deep)[0].get(), (*list)[0].get());
   EXPECT_EQ(print(*deep), print(*list));

   // Replacing the element drops the list's reference, which leaves first as the sole owner of the
   // int.
   list->setIndex(0, ObjectRef(new String("t")));
   EXPECT_EQ(first->getRefCount(), 1);
   EXPECT_EQ(print(*list), "<Vector<ObjectRef> <String t > <String s > > ");
   EXPECT_EQ(thrownMessage([&] { list->getIndex(2); }), "Vector getIndex : index out of bound");
   EXPECT_EQ(thrownMessage([&] { list->setIndex(2, intRef(0)); }), "Vector getIndex : index out of bound");
   EXPECT_EQ(pretty(*list), "t\ns\n");
}

TEST(HandleVectorTest, TypedHandlesConvertOnSet) {
   typedef RCPtr<NetCType<int>> IntRef;
   RCPtr<Vector<IntRef>> ints(Vector<IntRef>::alloc(2));
   EXPECT_EQ(ints->getIndex(1).get(), nullptr);  // alloc makes null handles
   ints->setIndex(0, intRef(4));

   std::string message;
   // A String is no NetCType<int>, so converting it to the typed handle throws.
   std::string err = capturedStderr([&] { message = thrownMessage([&] { ints->setIndex(0, ObjectRef(new String("x"))); }); });
   EXPECT_EQ(message, "Something is wrong in RCPtr::operator=, this should not happen.");
   EXPECT_EQ((*ints)[0]->val(), 4);  // the element keeps its object

   (*ints)[1] = IntRef(NetCType<int>::alloc(5));
   // With typed handles clone copies just the handles, so both vectors point to the same int; a
   // Vector<ObjectRef> would get new objects.
   RCPtr<Vector<IntRef>> shallow(ints->clone());
   EXPECT_EQ((*shallow)[1].get(), (*ints)[1].get());
}

TEST(HandleVectorTest, NullOrUncopyableElements) {
   RCPtr<Vector<ObjectRef>> list(Vector<ObjectRef>::alloc(2));
   (*list)[0] = intRef(1);
   EXPECT_EQ(print(*list), "<Vector<ObjectRef> <int 1 > nil > ");
   EXPECT_EQ(pretty(*list), "1 \nnil\n");

   std::ostringstream out;
   // Element 0 could be written, so the empty stream shows that the null at index 1 is found
   // before any output.
   EXPECT_EQ(thrownMessage([&] { list->serialize(out); }), "Vector::serialize : null handle at index 1");
   EXPECT_EQ(out.str(), "");  // nothing half written
   EXPECT_EQ(thrownMessage([&] { list->clone(); }), "Vector::clone : null handle at index 1");

   (*list)[1] = ObjectRef(new Uncopyable);
   EXPECT_EQ(thrownMessage([&] { list->clone(); }).rfind("Method clone() not implemented for this object : ", 0), 0u);
}

TEST(HandleVectorTest, BinaryFormReadsNewObjects) {
   RCPtr<Vector<ObjectRef>> list(new Vector<ObjectRef>);
   list->push_back(intRef(1));
   list->push_back(ObjectRef(NetCType<float>::alloc(2.5f)));
   std::ostringstream out;
   list->serialize(out);

   RCPtr<Vector<ObjectRef>> back(parse(out.str()));
   ASSERT_EQ(back->size(), 2u);
   EXPECT_NE((*back)[0].get(), (*list)[0].get());
   EXPECT_EQ(dereference_cast<int>((*back)[0]), 1);
   EXPECT_EQ(dereference_cast<float>((*back)[1]), 2.5f);

   // Read into a vector that held more: the surplus goes.
   std::istringstream in(out.str());
   Vector<ObjectRef> longer(5);
   in >> longer;
   EXPECT_EQ(longer.size(), 2u);
}

TEST(HandleVectorTest, DeepNestingIsRefused) {
   std::string open;
   for (int i = 0; i < 1000; i++) open += "<Vector<ObjectRef> ";
   // The input never closes a level, so the depth limit has to strike before the end of the text
   // is reached.
   EXPECT_EQ(thrownMessage([&] { parse(open); }), "Objects nested too deeply");

   // The explicit length 4 keeps the zero bytes, which a plain C string would lose. They form a
   // count of 1, so each level promises the next one as its only element.
   const std::string level = "{Vector<ObjectRef>\n|" + std::string("\1\0\0\0", 4);
   std::string binary;
   for (int i = 0; i < 1000; i++) binary += level;
   EXPECT_EQ(thrownMessage([&] { parse(binary); }), "Objects nested too deeply");

   // One empty vector wrapped 100 times makes 101 levels, which must still read and print
   // unchanged.
   std::string fine = "<Vector<ObjectRef> > ";
   for (int i = 0; i < 100; i++) fine = "<Vector<ObjectRef> " + fine + " > ";
   EXPECT_EQ(print(*parse(fine)), fine);
}

TEST(PointerVectorTest, AddressesAreNeverOwned) {
   Vector<float> a(1, 1.0f), b(1, 2.0f);
   Vector<Vector<float> *> pointers;
   // The elements point to local vectors, so a delete by the container or its copies would hit
   // stack objects.
   pointers.push_back(&a);
   pointers.push_back(nullptr);
   EXPECT_EQ(print(pointers), "<unknown <Vector<float> 1 >  nil > ");

   {
      RCPtr<Vector<Vector<float> *>> copy(pointers.clone());
      EXPECT_EQ((*copy)[0], &a);
      RCPtr<Vector<Vector<float> *>> part(pointers.range(0, 0));
      EXPECT_EQ((*part)[0], &a);
   }
   EXPECT_EQ(a[0], 1.0f);  // still alive after both copies are gone

   std::ostringstream out;
   std::istringstream in;
   EXPECT_EQ(thrownMessage([&] { pointers.serialize(out); }), "VecMethod default serialize should never be called");
   EXPECT_EQ(thrownMessage([&] { pointers.unserialize(in); }), "VecMethod default unserialize should never be called");
   EXPECT_EQ(thrownMessage([&] { pointers.getIndex(0); }), "VecMethod getIndex should never be called");
   EXPECT_EQ(thrownMessage([&] { pointers.setIndex(0, intRef(1)); }), "VecMethod setIndex should never be called");

   // The reader makes one object per element and leaves them to the caller.
   std::istringstream text("<Vector <Vector<float> 1 2 > <Vector 3 > >");
   text >> pointers;
   ASSERT_EQ(pointers.size(), 2u);
   EXPECT_EQ(print(*pointers[1]), "<Vector<float> 3 > ");
   for (Vector<float> *p : pointers) delete p;

   std::istringstream cut("<Vector <Vector 1 > ");
   EXPECT_EQ(thrownMessage([&] { cut >> pointers; }), "Error reading Vector: '>' expected");
   // This loop relies on the failed read leaving only objects it made itself; an address deleted
   // above would be freed twice.
   for (Vector<float> *p : pointers) delete p;
}
