/*
 * Covers the objects that wrap single values: their text and binary forms, reader edge cases,
 * printing, cloning, casts, the pool behind NetCType<float>, and the integer log2. Floating-point
 * text keeps six digits while the binary form is exact, so exact values are compared through the
 * binary form. A raw pointer from alloc() carries one reference, which a handle takes over or
 * unref() gives back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ObjectParser.h"
#include "nvtest.h"

using namespace NV;
using NV::test::binary;
using NV::test::parse;
using NV::test::print;
using NV::test::thrownMessage;
using NV::test::thrownText;

TEST(ScalarTest, TextAndBinaryFormsRoundTrip) {
   // Output is compared with input, so each entry must be spelled just as the writer spells it,
   // with the space before '>'. In the longer String entry a backslash guards the space, the '>',
   // the backslash and the newline that belong to the text.
   const char *forms[] = {
       "<int 42 >",           "<int -7 >",     "<float 0.5 >",      "<float -1.25e-05 >",
       "<double 0.125 >",     "<bool 1 >",     "<bool 0 >",         "<char x >",
       "<complex<float> (1,2) >", "<String a\\ b\\>c\\\\d\\\ne >", "<String  >",
   };
   for (const char *form : forms) {
      ObjectRef o = parse(form);
      EXPECT_EQ(print(o), form);
      ObjectRef back = parse(binary(o));
      EXPECT_EQ(typeid(*back.get()), typeid(*o.get())) << form;
      EXPECT_EQ(print(back), form) << "binary form " << binary(o);
   }
}

TEST(ScalarTest, ExactBinaryForFloatingPoint) {
   RCPtr<NetCType<float>> f(NetCType<float>::alloc(1000001.0f));
   EXPECT_EQ(print(f), "<float 1e+06 >");  // the text form keeps six digits

   // Six-digit text would turn 1000001 into 1000000 and 3.14159274 into 3.14159, so equality here
   // depends on the binary form.
   for (float v : {0.1f, 1000001.0f, 3.14159274f, -2.5e-38f}) {
      ObjectRef back = parse(binary(ObjectRef(NetCType<float>::alloc(v))));
      EXPECT_EQ(dereference_cast<float>(back), v);
   }
   for (double v : {0.1, 1.0 / 3.0, 123456789.123456789}) {
      ObjectRef back = parse(binary(ObjectRef(NetCType<double>::alloc(v))));
      EXPECT_EQ(dereference_cast<double>(back), v);
   }
   ObjectRef c = parse(binary(ObjectRef(NetCType<std::complex<float>>::alloc({0.1f, -0.3f}))));
   EXPECT_EQ(dereference_cast<std::complex<float>>(c), std::complex<float>(0.1f, -0.3f));
   // An int stays decimal text even in the binary form; only the brackets and the "|" differ.
   EXPECT_EQ(binary(ObjectRef(NetCType<int>::alloc(5))), "{int |5 }");
}

TEST(ScalarTest, TextReaderEdges) {
   EXPECT_EQ(dereference_cast<int>(parse("<int 5>")), 5);
   EXPECT_EQ(dereference_cast<std::complex<float>>(parse("<complex<float> (3) >")), std::complex<float>(3, 0));
   EXPECT_EQ(dereference_cast<std::complex<float>>(parse("<complex<float> 3 >")), std::complex<float>(3, 0));

   RCPtr<NetCType<int>> i(NetCType<int>::alloc(0));
   // readFrom starts behind the type word. It stores 5 and then finds 6 where '>' should be, so
   // the object keeps the new value although the call throws.
   std::istringstream two(" 5 6 >");
   EXPECT_EQ(thrownMessage([&] { i->readFrom(two); }), "Error reading String: '>' expected");
   EXPECT_EQ(i->val(), 5);

   EXPECT_EQ(thrownMessage([] { parse("<bool true >"); }), "Error reading String: '>' expected");
   EXPECT_EQ(thrownMessage([] { parse("<int >"); }), "Error reading String: '>' expected");
   EXPECT_EQ(thrownMessage([] { parse("<int 5"); }), "Error reading String: '>' expected");
   // The closing bracket has to match the opening one, so '>' does not end a form begun with '{'.
   EXPECT_EQ(thrownMessage([] { parse("{int |5 >"); }), "Error reading String: '}' expected");

   RCPtr<NetCType<char>> blank(NetCType<char>::alloc(' '));
   EXPECT_EQ(print(blank), "<char   >");
   // The reader skips white space, so a blank does not survive the round trip: '>' is taken as the
   // character and no closing bracket is left.
   EXPECT_EQ(thrownMessage([&] { parse(print(blank)); }), "Error reading String: '>' expected");

   std::string text = thrownText<GeneralException>([] { parse("<float x >"); });
   EXPECT_EQ(text.rfind("rede-zoda/include/net_types.h line ", 0), 0u) << text;
}

TEST(ScalarTest, PrettyPrintAndGenericPrint) {
   std::ostringstream out;
   ObjectRef(NetCType<bool>::alloc(true))->prettyPrint(out);
   EXPECT_EQ(out.str(), "1 ");
   RCPtr<GenericType<FILE *>> file(new GenericType<FILE *>);
   // Type names from typeid differ between compilers, so the expected text is built from the same
   // call.
   EXPECT_EQ(print(file), std::string("<Generic Type: ") + typeid(FILE *).name() + ">\n");
   EXPECT_EQ(print(TrueObject), "<bool 1 >");
   EXPECT_EQ(print(FalseObject), "<bool 0 >");
}

TEST(ScalarTest, PoolReusesLastInFirstOutAndKeepsAtMost101) {
   using Pool = ObjectPool<NetCType<float>>;
   std::vector<NetCType<float> *> taken;
   // Taking 200 objects without giving one back uses up whatever earlier tests left in the pool,
   // so the counts below start from 0.
   for (int i = 0; i < 200; i++) taken.push_back(NetCType<float>::alloc(float(i)));
   EXPECT_EQ(Pool::stored, 0);
   for (NetCType<float> *p : taken) p->unref();  // the first 101 are kept, the rest deleted
   EXPECT_EQ(Pool::stored, 101);

   // Objects 0 to 100 were stored in that order, so taken[100] comes out first. Those from
   // taken[101] on were deleted and must not be touched.
   NetCType<float> *again = Pool::alloc();
   EXPECT_EQ(again, taken[100]);
   EXPECT_EQ(again->val(), 100.0f);  // stale until alloc(v) overwrites it
   EXPECT_EQ(again->getRefCount(), 1);
   // Puts the object back on top of the pool, which is why the next alloc(v) answers the same
   // address.
   again->unref();
   NetCType<float> *valued = NetCType<float>::alloc(2.5f);
   EXPECT_EQ(valued, taken[100]);
   EXPECT_EQ(valued->val(), 2.5f);
   valued->unref();
}

TEST(ScalarTest, CloneIsIndependent) {
   RCPtr<NetCType<int>> a(NetCType<int>::alloc(3));
   ObjectRef b = a->clone();
   EXPECT_EQ(b->getRefCount(), 1);
   // The cast answers a reference to the stored value, so this writes into b and would show in a
   // if the two shared it.
   dereference_cast<int>(b) = 4;
   EXPECT_EQ(a->val(), 3);

   ObjectRef s(new String("text"));
   ObjectRef t = s->clone();
   object_cast<String>(t) += "!";
   EXPECT_EQ(object_cast<String>(s), "text");
   EXPECT_EQ(object_cast<String>(t), "text!");
}

TEST(ScalarTest, Casts) {
   ObjectRef f(NetCType<float>::alloc(1.5f));
   // The cast does not convert numbers: a stored float is refused and not cut down to 1.
   std::string text = thrownText<CastException<int>>([&] { dereference_cast<int>(f); });
   EXPECT_EQ(text, std::string("Cast error: Trying to cast ObjectRef (") + typeid(NetCType<float>).name() +
                       ") into " + typeid(int).name() + "\n");

   ObjectRef s(new String("x"));
   EXPECT_EQ(&object_cast<String>(s), s.get());
   EXPECT_EQ(object_ptr_cast<String *>(s), s.get());
   text = thrownText<CastException<NetCType<int> *>>([&] { object_ptr_cast<NetCType<int> *>(s); });
   EXPECT_NE(text.find(typeid(NetCType<int> *).name()), std::string::npos);

   ObjectRef none;
   // A null handle fails as a cast, with the same exception type as a wrong object.
   thrownText<CastException<int>>([&] { dereference_cast<int>(none); });
}

TEST(ScalarTest, Log2) {
   // The result is rounded down: 511 lies between 2^8 = 256 and 2^9 = 512 and gives 8, while 512
   // gives 9. Zero has no logarithm and answers 0.
   struct {
      int x, expected;
   } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {511, 8}, {512, 9}, {513, 9},
                {1023, 9}, {1024, 10}, {2147483647, 30}};
   for (auto c : cases) EXPECT_EQ(NV::log2(c.x), c.expected) << c.x;
   EXPECT_DOUBLE_EQ(NV::log2(8.0), 3.0);  // the floating overload stays visible
}
