/*
 * Exercises the generic object reader, the checks of type words, and the reader and writer of
 * std::vector lists. Many checks compare exact exception messages, so rewording one in the library
 * means changing it here as well. The generic reader answers malformed input by throwing, whereas
 * isValidType and the list reader just fail the stream when the opening character is wrong and
 * throw for errors further in.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ObjectParser.h"
#include "nvtest.h"

using namespace NV;
using NV::test::parse;
using NV::test::thrownMessage;

namespace {

// A literal that may hold NUL bytes.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
   // N counts the literal's closing NUL, which is dropped. Without the explicit length, the string
   // would stop at the first NUL inside the text.
   return std::string(text, N - 1);
}

template <class V>
std::string printList(const V &list) {
   std::ostringstream out;
   out << list;
   return out.str();
}

}  // namespace

TEST(GenericReaderTest, OpeningAndSyncErrors) {
   EXPECT_EQ(thrownMessage([] { parse("connect ok 3"); }), "Expected '<' or '{' (got 'c')");
   EXPECT_EQ(thrownMessage([] { parse(""); }), "Expected '<' or '{' (got 'EOF')");
   EXPECT_EQ(dereference_cast<int>(parse("{int a b c d e|7 }")), 7);  // "|" as the sixth character
   // Spaces do not count: a to e are five characters and "|" may be the sixth, so one more letter
   // puts it out of reach.
   EXPECT_EQ(thrownMessage([] { parse("{int a b c d e f|7 }"); }), "Cannot find sync \"|\" symbol for unserialize");
   EXPECT_EQ(thrownMessage([] { parse("{int"); }), "Cannot find sync \"|\" symbol for unserialize");
}

TEST(GenericReaderTest, TypedHandleRefusesOtherTypes) {
   std::istringstream in("<int 3 >");
   RCPtr<String> s;
   std::string message;
   NV::test::capturedStderr([&] { message = thrownMessage([&] { in >> s; }); });
   // The int is read without complaint and refused only on its way into the String handle, hence
   // the message of the assignment.
   EXPECT_EQ(message, "Something is wrong in RCPtr::operator=, this should not happen.");
   EXPECT_EQ(s.get(), nullptr);
}

TEST(GenericReaderTest, MalformedInputAlwaysThrows) {
   // Besides texts that break off, the list holds values that do not fit: 1e999999 is beyond a
   // double, 99999999999 beyond a 32-bit int, and 2 is no bool.
   const char *inputs[] = {
       "<",  "{",  "<>", "<float", "<float 1", "<double 1e999999 >", "<char",
       "<complex<float> (1, >", "<String abc", "<String a\\", "{String\n|\xff\xff\xff\x7f", "{String\n|\x03\0\0\0ab",
       "{String\n|\x01\0\0\0a", "{float |1 ", "<Vector", "<nil >", "{bool |2 }", "<int 99999999999 >",
   };
   for (const char *text : inputs) {
      std::istringstream in(text);
      ObjectRef o;
      bool threw = false;
      try {
         in >> o;
      } catch (BaseException *e) {
         threw = true;
         delete e;
      }
      EXPECT_TRUE(threw) << text;
   }
}

TEST(GenericReaderTest, BinaryLengthsAreNotTrusted) {
   // The four bytes after "|" are the length, lowest byte first, and claim far more text than the
   // four characters that follow. The literal is split because a, b and c are hex digits and would
   // otherwise continue the last \xff escape.
   std::string huge = bytes("{String\n|\xff\xff\xff\xff" "abc}");
   EXPECT_EQ(thrownMessage([&] { parse(huge); }), "String::unserialize : truncated text");
   std::string embedded = bytes("{String\n|\x03\0\0\0a\0c}");
   EXPECT_EQ(object_cast<String>(parse(embedded)), std::string("a\0c", 3));
}

TEST(GenericReaderTest, OverlongWordsAreRefused) {
   std::string longWord = "<" + std::string(10000, 'x') + " >";
   EXPECT_NE(thrownMessage([&] { parse(longWord); }).find("Word too long"), std::string::npos);
}

TEST(IsValidTypeTest, Cases) {
   std::istringstream good("<Vector 1 >");
   EXPECT_TRUE(isValidType(good, "Vector"));

   std::istringstream wrongOpen("(Vector");
   EXPECT_FALSE(isValidType(wrongOpen, "Vector"));
   EXPECT_TRUE(wrongOpen.fail());
   // get() extracts nothing from a failed stream, so the state has to be cleared before the next
   // check.
   wrongOpen.clear();
   EXPECT_EQ(wrongOpen.get(), '(');  // the character was put back

   std::istringstream binaryWanted("<Vector");
   // The third argument asks for the binary form, which opens with '{', so '<' is refused although
   // the type word fits.
   EXPECT_FALSE(isValidType(binaryWanted, "Vector", true));

   // The type word runs up to white space, so the '>' becomes part of it.
   std::istringstream wrongWord("<Vector> ");
   EXPECT_EQ(thrownMessage([&] { isValidType(wrongWord, "Vector"); }),
             "ObjectParser::isValidType : Parser expected type Vector and got Vector>");

   std::istringstream in;
   EXPECT_TRUE(isValidVectorType(in, "Vector", "Vector<float>"));
   EXPECT_TRUE(isValidVectorType(in, "Vector<float>", "Vector<float>"));
   EXPECT_FALSE(isValidVectorType(in, "Vector>", "Vector<float>"));
}

TEST(NumberListTest, WriterForms) {
   // The header ends in a space and each element brings its own in front, hence the double space.
   // In the nested case the inner list's trailing space adds to the outer one's.
   EXPECT_EQ(printList(std::vector<float>{1, 2.5}), "<Vector  1 2.5 > ");
   EXPECT_EQ(printList(std::vector<int>{}), "<Vector  > ");
   EXPECT_EQ(printList(std::vector<std::vector<float>>{{1}, {2, 3}}),
             "<Vector  <Vector  1 >  <Vector  2 3 >  > ");
}

TEST(NumberListTest, ReaderCases) {
   struct Case {
      const char *text;
      std::vector<float> expected;
   } cases[] = {
       {"<Vector 1 0.5 0.25 >", {1, 0.5, 0.25}},
       {"<Vector 1 0.5 0.25>", {1, 0.5, 0.25}},
       {"<Vector  > ", {}},
   };
   for (const Case &c : cases) {
      std::istringstream in(c.text);
      std::vector<float> list;
      in >> list;
      EXPECT_EQ(list, c.expected) << c.text;
   }

   std::istringstream notAList("1 2 3");
   std::vector<float> untouched{9};
   notAList >> untouched;
   EXPECT_TRUE(notAList.fail());
   // A wrong opening leaves the list as it was.
   EXPECT_EQ(untouched, std::vector<float>{9});

   std::istringstream bad("<Vector 1 x >");
   std::vector<float> partial;
   EXPECT_EQ(thrownMessage([&] { bad >> partial; }), "Error reading vector");
   // Elements read before the error stay in the list: 1 was stored, then x was refused.
   EXPECT_EQ(partial, std::vector<float>{1});

   std::istringstream unterminated("<Vector 1 2");
   std::vector<int> ints;
   EXPECT_EQ(thrownMessage([&] { unterminated >> ints; }), "Error reading vector: '>' expected");

   std::vector<std::vector<float>> nested{{1}, {2, 3}};
   std::istringstream back(printList(nested));
   std::vector<std::vector<float>> read;
   back >> read;
   EXPECT_EQ(read, nested);
}
