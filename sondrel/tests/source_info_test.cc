/*
 * Checks how a SourceInfo record is written to text, read back, copied and converted, both alone
 * and as an element of Vector and Map. Most tests turn text into an ObjectRef with parse, look at
 * its fields through record(), and compare what print gives with an exact string. Refused input is
 * checked by the message of the exception, which names the step that failed. The container tests
 * at the end also pin which operations a Vector of records or a Map does not offer, and when their
 * values are released.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Map.h"
#include "SourceInfo.h"
#include "Vector.h"
#include "nvtest.h"
#include "vmethod.h"

namespace NV {
namespace {

using test::parse;
using test::print;
using test::thrownMessage;

// The result refers into the object that o holds, so the caller must keep an ObjectRef to it for
// as long as the fields are read.
const SourceInfo &record(const ObjectRef &o) { return object_cast<SourceInfo>(o); }

TEST(SourceInfo, NewRecordPrintsSixLines) {
   // No host or port line appears here: both are printed only once has_host is set.
   EXPECT_EQ(print(ObjectRef(new SourceInfo)),
             "<SourceInfo \n<x 0 0 0 >\n<strength 0 >\n<age 0 >\n<source_id -1 >\n>\n");
   EXPECT_EQ(ObjectRef(new SourceInfo)->className(), "SourceInfo");
}

// Items are optional and may come in any order, and those left out keep the value of a new record.
// A repeated item overwrites the earlier one, so strength 0.5 followed by 0.25 reads as 0.25.
// Either host or port alone sets has_host.
TEST(SourceInfo, TextFormsRead) {
   const struct {
      const char *text;
      float x, y, z, strength;
      int age, id;
      bool hasHost;
      const char *host;
      int port;
   } cases[] = {
       {"<SourceInfo >", 0, 0, 0, 0, 0, -1, false, "", 0},
       {"<SourceInfo <x 1 2 3> >", 1, 2, 3, 0, 0, -1, false, "", 0},
       {"<SourceInfo <strength 0.5 > <strength 0.25 > <age 7 > <source_id 12 > >", 0, 0, 0, 0.25f, 7, 12, false,
        "", 0},
       {"<SourceInfo <port 5000 > >", 0, 0, 0, 0, 0, -1, true, "", 5000},
       {"<SourceInfo <host example.org > <x -1e-3 nan 4 > >", -1e-3f, NAN, 4, 0, 0, -1, true, "example.org", 0},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.text);
      const ObjectRef o = parse(c.text);
      const SourceInfo &r = record(o);
      EXPECT_FLOAT_EQ(r.x, c.x);
      // NaN compares unequal even to itself, so it needs a check of its own.
      if (std::isnan(c.y))
         EXPECT_TRUE(std::isnan(r.y));
      else
         EXPECT_FLOAT_EQ(r.y, c.y);
      EXPECT_FLOAT_EQ(r.z, c.z);
      EXPECT_FLOAT_EQ(r.strength, c.strength);
      EXPECT_EQ(r.age, c.age);
      EXPECT_EQ(r.source_id, c.id);
      EXPECT_EQ(r.has_host, c.hasHost);
      EXPECT_EQ(r.host, c.host);
      EXPECT_EQ(r.port, c.port);
   }
   // Reading a port alone makes both lines appear on output, with an empty host between two
   // spaces.
   EXPECT_EQ(print(parse("<SourceInfo <port 5000 > >")),
             "<SourceInfo \n<x 0 0 0 >\n<strength 0 >\n<age 0 >\n<source_id -1 >\n<host  >\n<port 5000 >\n>\n");
}

TEST(SourceInfo, MalformedTextFormsAreRefused) {
   // A word of 300 letters is over the reader's limit. As an item name, or where '>' should stand,
   // it is reported by its first 32 letters; as the value of host it only makes that item fail to
   // build.
   const std::string longHost(300, 'h');
   const struct {
      std::string text, message;
   } cases[] = {
       {"<SourceInfo <x 1 2> >", "Parse error trying to build x"},
       {"<SourceInfo <speed 3 > >", "Unknown argument: speed"},
       {"<SourceInfo x 1 2 3 >", "Parse error: '<' expected"},
       {"<SourceInfo <age 1 2 > >", "Parse error: '>' expected "},
       {"<SourceInfo <host two words > >", "Parse error: '>' expected "},
       {"<SourceInfo <age", "Parse error trying to build age"},
       {"<SourceInfo <age 3 >", "Parse error: '<' expected"},
       {"<SourceInfo <host " + longHost + " > >", "Parse error trying to build host"},
       {"<SourceInfo <" + longHost + " 1 > >", "Word too long: " + longHost.substr(0, 32) + "..."},
       {"<SourceInfo <age 1 " + longHost + " >", "Word too long: " + longHost.substr(0, 32) + "..."},
   };
   for (const auto &c : cases) {
      // The trace is cut to 60 characters so that the long words do not flood a failure report.
      SCOPED_TRACE(c.text.substr(0, 60));
      EXPECT_EQ(thrownMessage([&] { parse(c.text); }), "SourceInfo::readFrom : " + c.message);
   }
   // Records come from the network: one that never closes is refused.
   std::string endless = "<SourceInfo ";
   for (int i = 0; i < 1000; i++) endless += "<age 1 > ";
   // Text that merely ran out after a complete item would fail with '<' expected, as the unclosed
   // age 3 case does. This message instead shows that the reader stopped at its item limit and
   // wanted the record closed.
   EXPECT_EQ(thrownMessage([&] { parse(endless); }), "SourceInfo::readFrom : Parse error: '>' expected ");
   std::string many = "<SourceInfo ";
   // The limit is inclusive: exactly maxItems items followed by '>' are still a valid record.
   for (int i = 0; i < SourceInfo::maxItems; i++) many += "<age 1 > ";
   EXPECT_EQ(record(parse(many + ">")).age, 1);
}

TEST(SourceInfo, TypedReaderChecksTheTypeWord) {
   SourceInfo r;
   std::istringstream good("<SourceInfo <source_id 4 > >");
   good >> r;
   EXPECT_EQ(r.source_id, 4);
   // The items inside would suit a SourceInfo; the type word alone causes the refusal.
   std::istringstream wrong("<Vector <source_id 4 > >");
   EXPECT_EQ(thrownMessage([&] { wrong >> r; }),
             "ObjectParser::isValidType : Parser expected type SourceInfo and got Vector");
   // Without a leading '<' nothing is thrown. The stream is only marked as failed, so callers of
   // this operator have to test the stream as well as catch exceptions.
   std::istringstream none("{SourceInfo");
   none >> r;
   EXPECT_TRUE(none.fail());
}

TEST(SourceInfo, PrintedRecordReadsBack) {
   SourceInfo r;
   r.x = 0.123456789f;
   r.y = -0.5f;
   r.z = 1e-7f;
   r.strength = 0.87654321f;
   r.age = 42;
   r.source_id = 3;
   r.has_host = true;
   r.host = "10.0.0.2";
   r.port = 7001;
   const ObjectRef back = parse(print(r));
   const SourceInfo &b = record(back);
   // Printing keeps fewer digits than a float holds, so these values come back rounded; -0.5 is
   // short enough to return exactly.
   EXPECT_NEAR(b.x, r.x, 1e-6);
   EXPECT_EQ(b.y, r.y);
   EXPECT_NEAR(b.z, r.z, 1e-12);
   EXPECT_NEAR(b.strength, r.strength, 1e-6);
   EXPECT_EQ(b.age, 42);
   EXPECT_EQ(b.source_id, 3);
   EXPECT_EQ(b.host, "10.0.0.2");
   EXPECT_EQ(b.port, 7001);
   // Rounding happens once: a record that has been through text prints the same text again.
   EXPECT_EQ(print(back), print(r));
}

TEST(SourceInfo, CopiesAreWholeAndFresh) {
   RCPtr<SourceInfo> r(new SourceInfo);
   r->host = "h";
   r->has_host = true;
   r->source_id = 9;
   const ObjectRef copy = r->clone();
   // The clone starts with a count of its own, held by copy alone, whatever the count of the
   // original.
   EXPECT_EQ(copy->getRefCount(), 1);
   EXPECT_EQ(print(copy), print(*r));
   SourceInfo assigned;
   const int count = assigned.getRefCount();
   assigned = *r;
   // The count belongs to the object and not to its value, so assignment copies the fields and
   // leaves the count alone.
   EXPECT_EQ(assigned.getRefCount(), count);
   EXPECT_EQ(print(assigned), print(*r));
}

TEST(SourceInfo, ConvertsToText) {
   RCPtr<Vector<ObjectRef>> list(new Vector<ObjectRef>);
   // An empty list still has a space after its closing bracket, and the conversion must keep it.
   EXPECT_EQ(*RCPtr<String>(ObjectRef(list)), "<Vector<ObjectRef> > ");
   list->push_back(parse("<SourceInfo <source_id 2 > >"));
   list->push_back(ObjectRef(new SourceInfo));
   EXPECT_EQ(*RCPtr<String>(ObjectRef(list)), print(ObjectRef(list)));
   const ObjectRef one = parse("<SourceInfo <age 5 > >");
   EXPECT_EQ(*RCPtr<String>(one), print(one));
   EXPECT_EQ(*RCPtr<String>(VectorObjectRefToString(ObjectRef(list))), print(ObjectRef(list)));
   const int id = VectorMethod::lookup("toString");
   // A negative id means that the name is not registered, and the id is used as a key just below.
   ASSERT_GE(id, 0);
   // The method table must lead to the same function that was called directly above, so both
   // routes give the same text.
   EXPECT_EQ(VectorMethod::function(id, typeid(Vector<ObjectRef>)), &VectorObjectRefToString);
   // A value that is no record.
   const std::string text = test::thrownText([&] { SourceInfoToStringConversion(ObjectRef(new Vector<float>(2))); });
   EXPECT_NE(text.find("Unable to cast into SourceInfo"), std::string::npos) << text;
}

TEST(SourceInfo, RecordListsReadButHaveNoBinaryForm) {
   const ObjectRef o = parse("<Vector<SourceInfo> <SourceInfo <age 1 > > <SourceInfo <age 2 > > >");
   const auto &list = object_cast<Vector<SourceInfo>>(o);
   ASSERT_EQ(list.size(), 2u);
   EXPECT_EQ(list[1].age, 2);
   // Only the fixed part of the message is compared, up to the bracket. Text input works for this
   // element type while binary output and getIndex throw.
   EXPECT_NE(thrownMessage([&] { test::binary(o); }).find("Sorry, can't serialize this kind of object ("),
             std::string::npos);
   EXPECT_NE(thrownMessage([&] { object_cast<Vector<SourceInfo>>(o).getIndex(0); })
                 .find("Sorry, can't getIndex for this type of vector ("),
             std::string::npos);
}

TEST(SourceMap, PrintsNothingAndReleasesItsValues) {
   RCPtr<Map<int, ObjectRef>> map(new Map<int, ObjectRef>);
   EXPECT_EQ(print(ObjectRef(map)), "");
   ObjectRef samples(new Vector<float>(4, 1.0f));
   (*map)[7] = samples;
   (*map)[2] = ObjectRef(new Vector<float>(1));
   // One reference is samples itself and the other is the map's entry.
   EXPECT_EQ(samples->getRefCount(), 2);
   EXPECT_EQ(print(ObjectRef(map)), "");
   // Entries are ordered by key, not by insertion: 7 went in first, yet 2 leads.
   EXPECT_EQ(map->begin()->first, 2);
   // Assigning an empty pointer drops the last reference to the map, which destroys it and its
   // entries; the count of samples then falls from 2 to 1.
   map = RCPtr<Map<int, ObjectRef>>();
   EXPECT_EQ(samples->getRefCount(), 1);
   Map<int, ObjectRef> plain;
   EXPECT_NE(thrownMessage([&] { plain.clone(); }).find("Method clone() not implemented"), std::string::npos);
   std::istringstream text("<x>");
   EXPECT_EQ(thrownMessage([&] { plain.readFrom(text); }), "Trying to read undefined Object");
}

}  // namespace
}  // namespace NV
