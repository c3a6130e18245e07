/*
 * Checks numeric, character, complex and handle vectors in three areas: the text and binary forms,
 * indexed access, and the pools behind alloc. The form tests compare exact bytes, values and
 * messages. The pool tests follow one cycle: alloc takes a vector from the bucket for its size,
 * dropping the last handle returns it, and a later alloc gets it back with its old contents. They
 * use the engine's shared pools, so a size chosen in one test can meet vectors left by another.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <complex>
#include <random>
#include <thread>
#include <vector>

#include "Array.h"
#include "Vector.h"
#include "nvtest.h"

using namespace NV;
using NV::test::binary;
using NV::test::bytes;
using NV::test::parse;
using NV::test::print;
using NV::test::thrownMessage;
using NV::test::thrownText;

namespace {

// T has to be named by the caller where the list is empty or made of nested braces, since nothing
// can be deduced from those.
template <class T>
RCPtr<Vector<T>> vectorOf(std::initializer_list<T> values) {
   RCPtr<Vector<T>> v(new Vector<T>);
   v->assign(values);
   return v;
}

}  // namespace

TEST(VectorFormsTest, TextAndBinaryRoundTripThroughGenericReader) {
   // A vector's text ends in a blank of its own, so a nested vector is followed by two blanks
   // where <int 1 > is followed by one.
   const char *forms[] = {
       "<Vector<float> 1 2.5 -3 > ",
       "<Vector<float> > ",
       "<Vector<double> 0.125 1e+100 > ",
       "<Vector<double> > ",
       "<Vector<int> 1 -2 30000 > ",
       "<Vector<int> > ",
       "<Vector<char> a b Z > ",
       "<Vector<char> > ",
       "<Vector<complex<float>> (1,2) (0,-1.5) > ",
       "<Vector<complex<float>> > ",
       "<Vector<ObjectRef> <int 1 > <Vector<float> 1 2 >  <String a\\ b > > ",
       "<Vector<ObjectRef> <Vector<ObjectRef> <char x > >  > ",
       "<Vector<ObjectRef> > ",
       "<Array<float> 1 2 3 > ",
       "<Array<float> > ",
       "<Array<double> 0.5 > ",
   };
   for (const char *form : forms) NV::test::expectFormsRoundTrip(form);
}

TEST(VectorFormsTest, BinaryLayout) {
   EXPECT_EQ(binary(ObjectRef(new Vector<float>)), bytes("{Vector<float>\n|\0\0\0\0}"));
   EXPECT_EQ(binary(ObjectRef(new Vector<ObjectRef>)), bytes("{Vector<ObjectRef>\n|\0\0\0\0}"));
   // The layout is the type name, a newline, '|', a four-byte count with the low byte first, the
   // elements and '}'. Here the count is 2 0 0 0, then come 1 0 0 0 for 1 and four ff bytes for
   // -1.
   EXPECT_EQ(binary(vectorOf<int>({1, -1})), bytes("{Vector<int>\n|\2\0\0\0\1\0\0\0\xff\xff\xff\xff}"));
   EXPECT_EQ(binary(vectorOf<char>({'a'})), bytes("{Vector<char>\n|\1\0\0\0a}"));
   EXPECT_EQ(binary(vectorOf<double>({1.0})), bytes("{Vector<double>\n|\1\0\0\0\0\0\0\0\0\0\xf0\x3f}"));
   EXPECT_EQ(binary(vectorOf<std::complex<float>>({{1, 2}})),
             bytes("{Vector<complex<float>>\n|\1\0\0\0\0\0\x80\x3f\0\0\0\x40}"));

   RCPtr<Vector<ObjectRef>> list(new Vector<ObjectRef>);
   list->push_back(ObjectRef(NetCType<int>::alloc(1)));
   list->push_back(ObjectRef(NetCType<float>::alloc(2.5f)));
   // Handle elements are written as whole objects in their own binary form, which for int and
   // float holds the value as text.
   EXPECT_EQ(binary(list), bytes("{Vector<ObjectRef>\n|\2\0\0\0{int |1 }{float |2.5 }}"));
}

TEST(VectorFormsTest, BinaryKeepsExactValues) {
   // 1000001 needs seven digits, one more than a stream prints by default, so it would not survive
   // a detour through default text.
   std::vector<float> values{0.1f, 1000001.0f, -2.5e-38f, 3.14159274f};
   RCPtr<Vector<float>> v(new Vector<float>);
   v->assign(values.begin(), values.end());
   RCPtr<Vector<float>> back(parse(binary(v)));
   EXPECT_EQ(static_cast<std::vector<float> &>(*back), values);
}

TEST(VectorFormsTest, CorruptOrTruncatedBinaryThrows) {
   struct Case {
      std::string text;
      const char *message;
   } cases[] = {
       {bytes("{Vector<float>\n|\3\0\0\0\0\0\x80\x3f}"), "Vector::unserialize : truncated data"},
       {bytes("{Vector<float>\n|\xff\xff\xff\x7f\0\0\x80\x3f}"), "Vector::unserialize : truncated data"},
       {bytes("{Vector<double>\n|\xff\xff\xff\xff}"), "Vector::unserialize : element count out of range"},
       {bytes("{Vector<int>\n|\1\0"), "Vector::unserialize : truncated count"},
       {bytes("{Vector<int>\n|\1\0\0\0\1\0\0\0"), "Vector::unserialize : '}' expected"},
       {bytes("{Vector<int>\n|\0\0\0\0\1"), "Vector::unserialize : '}' expected"},
       {bytes("{Vector<ObjectRef>\n|\xff\xff\xff\x7f{int |1 }}"), "Expected '<' or '{' (got '}')"},
       {bytes("{Vector<ObjectRef>\n|\1\0\0\0{int |1 }{int |2 }}"), "Vector::unserialize : '}' expected"},
   };
   // In the first case a count of 3 asks for 12 bytes of floats and 5 are left. The count 7fffffff
   // has to fail the same way, not by an attempt to allocate that much. Handle elements are read
   // one by one, so there a count too high ends at the '}' met in place of an object, and one too
   // low at the '{' of the surplus object.
   for (const Case &c : cases) EXPECT_EQ(thrownMessage([&] { parse(c.text); }), c.message) << c.text;
}

TEST(VectorFormsTest, TextReaderFailures) {
   // The typed reader fills an existing vector: what was read stays.
   RCPtr<Vector<float>> v(new Vector<float>);
   std::istringstream bad("<Vector<float> 1 x > ");
   std::string text = thrownText<GeneralException>([&] { bad >> *v; });
   EXPECT_EQ(text.rfind("rede-zoda/include/Vector.h line ", 0), 0u) << text;
   EXPECT_NE(text.find(": Error reading Vector\n"), std::string::npos) << text;
   EXPECT_EQ(static_cast<std::vector<float> &>(*v), std::vector<float>{1});

   EXPECT_EQ(thrownMessage([] { parse("<Vector<float> 1 2"); }), "Error reading Vector");
   EXPECT_EQ(thrownMessage([] { parse("<Vector<complex<float>> (1,x) >"); }), "Error reading Vector");
   // A char vector cannot hold ">" or a blank.
   EXPECT_EQ(print(parse("<Vector<char> a  b>c > ")), "<Vector<char> a b > ");
}

TEST(TypedVectorReaderTest, TypeWordsAndForms) {
   struct Case {
      std::string text;
      std::vector<int> expected;
   } cases[] = {
       {"<Vector 1 2 >", {1, 2}},
       {"<Vector<int> 3 >", {3}},
       {bytes("{Vector<int> ab cd ef gh |\1\0\0\0\7\0\0\0}"), {7}},  // no limit on the way to "|"
   };
   // The bare word Vector is accepted for the target's own element type, while a full type name
   // has to match it, as the failures below show.
   for (const Case &c : cases) {
      std::istringstream in(c.text);
      Vector<int> v;
      in >> v;
      EXPECT_EQ(static_cast<std::vector<int> &>(v), c.expected) << c.text;
   }

   Vector<float> v;
   std::istringstream wrongWord("<Vector<int> 1 >");
   EXPECT_EQ(thrownMessage([&] { wrongWord >> v; }), "Parser expected type Vector<float> and got Vector<int>");
   std::istringstream wrongOpen("(Vector 1 >");
   EXPECT_EQ(thrownMessage([&] { wrongOpen >> v; }), "Parser expected < or { while parsing type Vector<float>");
   std::istringstream empty("");
   EXPECT_EQ(thrownMessage([&] { empty >> v; }), "Parser expected < or { while parsing type Vector<float>");
   std::istringstream noSync("{Vector<float> a b c");
   EXPECT_EQ(thrownMessage([&] { noSync >> v; }), "Cannot find sync \"|\" symbol for unserialize");
   // The type word runs up to the next blank, so the '>' is read as part of it.
   std::istringstream glued("<Vector> ");
   EXPECT_EQ(thrownMessage([&] { glued >> v; }), "Parser expected type Vector<float> and got Vector>");
}

TEST(VectorAccessTest, IndexAndRange) {
   RCPtr<Vector<float>> v(vectorOf<float>({1, 2, 3}));
   EXPECT_EQ(v->vsize(), 3);
   EXPECT_FALSE(v->vempty());
   EXPECT_EQ(dereference_cast<float>(v->getIndex(2)), 3.0f);
   v->setIndex(0, ObjectRef(NetCType<float>::alloc(9.5f)));
   EXPECT_EQ((*v)[0], 9.5f);

   // The cast of -1 gives the largest unsigned long, which would slip past a bound test that adds
   // 1 and wraps to 0.
   for (unsigned long bad : {3ul, static_cast<unsigned long>(-1)}) {
      EXPECT_EQ(thrownMessage([&] { v->getIndex(bad); }), "Vector getIndex : index out of bound");
      EXPECT_EQ(thrownMessage([&] { v->setIndex(bad, ObjectRef(NetCType<float>::alloc(0))); }),
                "Vector getIndex : index out of bound");
   }
   // The bound is tested before the conversion.
   EXPECT_EQ(thrownMessage([&] { v->setIndex(3, ObjectRef(new String("x"))); }),
             "Vector getIndex : index out of bound");

   // Element 0 is 9.5 since the setIndex above. The end index is included: (0, 2) gives three
   // elements, (2, 1) is a valid empty range, and (1, 3) throws because the last index is 2.
   EXPECT_EQ(print(v->range(0, 2)), "<Vector<float> 9.5 2 3 > ");
   EXPECT_EQ(print(v->range(1, 1)), "<Vector<float> 2 > ");
   EXPECT_EQ(print(v->range(2, 1)), "<Vector<float> > ");
   EXPECT_EQ(thrownMessage([&] { v->range(1, 3); }), "Index out of range in BaseVector::range()");

   ObjectRef copy = v->clone();
   EXPECT_NE(copy.get(), v.get());
   EXPECT_EQ(print(copy), print(v));

   RCPtr<Vector<char>> chars(vectorOf<char>({'a'}));
   EXPECT_EQ(dereference_cast<char>(chars->getIndex(0)), 'a');
   RCPtr<Vector<std::complex<float>>> complexes(vectorOf<std::complex<float>>({{1, 2}}));
   complexes->setIndex(0, ObjectRef(NetCType<std::complex<float>>::alloc({3, 4})));
   EXPECT_EQ((*complexes)[0], std::complex<float>(3, 4));
}

TEST(VectorAccessTest, PrettyPrint) {
   struct Case {
      ObjectRef v;
      const char *expected;
   } cases[] = {
       {vectorOf<float>({1, 2.5}), "1 2.5 \n"},
       {vectorOf<int>({}), "\n"},
       {vectorOf<char>({'a', 'b'}), "<Vector<char> a b > "},
       {vectorOf<std::complex<float>>({{1, 2}}), "(1,2) \n"},
   };
   // Numbers and complex values print without a type name and end in a newline, whereas a char
   // vector keeps its full text form.
   for (const Case &c : cases) {
      std::ostringstream out;
      c.v->prettyPrint(out);
      EXPECT_EQ(out.str(), c.expected);
   }
}

// The pool tests go through the engine's pools, as nodes do: alloc, and
// release when the last handle goes.
TEST(VectorPoolTest, BucketsReuseLastInFirstOut) {
   // Both handles must be held at once, otherwise the second alloc could return the first vector.
   // Further down, b is released last and so comes out first.
   RCPtr<Vector<float>> a(Vector<float>::alloc(100)), b(Vector<float>::alloc(100));
   Vector<float> *first = a.get(), *second = b.get();
   (*a)[0] = 1;
   (*b)[0] = 2;
   a.release();
   b.release();

   RCPtr<Vector<float>> other(Vector<float>::alloc(101));  // exact buckets up to 512
   EXPECT_NE(other.get(), second);
   RCPtr<Vector<float>> again(Vector<float>::alloc(100));
   EXPECT_EQ(again.get(), second);
   EXPECT_EQ(again->getRefCount(), 1);
   EXPECT_EQ((*again)[0], 2.0f);  // never cleared
   RCPtr<Vector<float>> oldest(Vector<float>::alloc(100));
   EXPECT_EQ(oldest.get(), first);

   // Above 512 one bucket per power of two, cut or grown to the size asked.
   RCPtr<Vector<float>> large(Vector<float>::alloc(700));
   Vector<float> *big = large.get();
   for (int i = 0; i < 700; i++) (*large)[i] = static_cast<float>(i);
   large.release();
   RCPtr<Vector<float>> nextBucket(Vector<float>::alloc(1024));
   EXPECT_NE(nextBucket.get(), big);
   // The release above has to come first: alloc runs before the assignment drops the old handle,
   // so big would not be in the pool yet.
   large = Vector<float>::alloc(600);
   EXPECT_EQ(large.get(), big);
   ASSERT_EQ(large->size(), 600u);
   EXPECT_EQ((*large)[599], 599.0f);
   large.release();
   // 600, 700 and 1023 share a bucket. Growing from 600 keeps the values already there, and the
   // added elements are zero.
   large = Vector<float>::alloc(1023);
   EXPECT_EQ(large.get(), big);
   ASSERT_EQ(large->size(), 1023u);
   EXPECT_EQ((*large)[599], 599.0f);
   EXPECT_EQ((*large)[1022], 0.0f);

   // Filed by its size when released, not the size it was taken with.
   large->resize(5);
   large.release();
   RCPtr<Vector<float>> small(Vector<float>::alloc(5));
   EXPECT_EQ(small.get(), big);
}

TEST(VectorPoolTest, KeepLimitDeletesTheSurplus) {
   const int keep = floatVectorPool.keepLimit();
   const int size = 333;  // a bucket no other test uses
   std::vector<RCPtr<Vector<float>>> taken;
   // Marks the vectors 1 to keep + 2. If keep were 4, marks 1 to 6 would go back, 6 would be
   // deleted, and the loop below would take 5, 4, 3, 2, 1.
   for (int i = 0; i < keep + 2; i++) {
      taken.emplace_back(Vector<float>::alloc(size));
      (*taken.back())[0] = static_cast<float>(i + 1);
   }
   taken.clear();  // released in order: the (keep + 2)-th is deleted
   for (int i = keep; i >= 0; i--) {
      taken.emplace_back(Vector<float>::alloc(size));
      EXPECT_EQ((*taken.back())[0], i + 1.0f);
   }
   // The bucket is empty by now, so this vector is new and zeroed; a leftover would show its mark.
   RCPtr<Vector<float>> fresh(Vector<float>::alloc(size));
   EXPECT_EQ((*fresh)[0], 0.0f);
}

TEST(VectorPoolTest, NeverShorterThanAsked) {
   std::mt19937 rng(7);
   std::uniform_int_distribution<int> size(0, 5000);
   std::vector<RCPtr<Vector<double>>> live;
   for (int step = 0; step < 5000; step++) {
      if (live.size() > 8 || (!live.empty() && (rng() & 1))) {
         live.erase(live.begin() + rng() % live.size());
      } else {
         int n = size(rng);
         live.emplace_back(Vector<double>::alloc(n));
         ASSERT_EQ(live.back()->size(), static_cast<std::size_t>(n));
      }
   }
   EXPECT_EQ(thrownMessage([] { doubleVectorPool.newVector(-1); }), "VectorPool::newVector : negative size");
   // 2^32 cut to 32 bits would be 0, so the size has to be tested before any narrowing.
   EXPECT_EQ(thrownMessage([] { Vector<float>::alloc(1ul << 32); }), "Vector::alloc : size out of range");
}

TEST(VectorPoolTest, OnlyFloatAndDoubleVectorsArePooled) {
   // Arrays are deleted, never handed to the pool.
   ObjectRef(new Array<float>(77));
   // Had the pool taken the Array, this alloc of the same size could return it, and its dynamic
   // type would give it away.
   RCPtr<Vector<float>> plain(Vector<float>::alloc(77));
   EXPECT_EQ(typeid(*plain.get()), typeid(Vector<float>));

   RCPtr<Vector<int>> ints(Vector<int>::alloc(3));
   (*ints)[0] = 5;
   // Int and char vectors start zeroed, where a pooled float vector keeps its old values.
   ints = Vector<int>::alloc(3);
   EXPECT_EQ(static_cast<std::vector<int> &>(*ints), std::vector<int>(3, 0));
   RCPtr<Vector<char>> chars(Vector<char>::alloc(2));
   EXPECT_EQ(static_cast<std::vector<char> &>(*chars), std::vector<char>(2, 0));
}

TEST(VectorPoolTest, TwoThreadsNeverShareAVector) {
   std::atomic<int> clashes{0};
   auto worker = [&](float mark) {
      for (int i = 0; i < 20000; i++) {
         // Both threads use the same three sizes and so compete for the same buckets, and each
         // pass gives its vector back.
         RCPtr<Vector<float>> v(Vector<float>::alloc(160 + (i % 3)));
         std::fill(v->begin(), v->end(), mark);
         // Yielding between fill and check gives the other thread time to write, should it hold
         // the same vector.
         std::this_thread::yield();
         if (std::any_of(v->begin(), v->end(), [&](float x) { return x != mark; })) ++clashes;
      }
   };
   std::thread one(worker, 1.0f), two(worker, 2.0f);
   one.join();
   two.join();
   EXPECT_EQ(clashes, 0);
}
