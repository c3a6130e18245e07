/*
 * Tests the two steps that turn the probe server's stream into records: ProbeValueFramer cuts the
 * bytes into whole values, and parseSourceList reads one value into a vector of SourceInfo. The
 * input is made by printing real lists with printOn, so the tests follow the print format itself.
 * A framer keeps the unfinished rest between pushes, so one framer must get a stream's chunks in
 * order.
 */
#include <sstream>

#include "BaseException.h"
#include "probe_values.h"
#include "viewer_fixture.h"

namespace NV {
namespace {

using namespace NV::test;

// A list's text form exactly as the probe server sends it: printOn, then a
// line end.
std::string sent(std::initializer_list<SourceInfo> records) {
   // The vector starts with length 0 and grows by push_back, so an empty argument prints a list
   // without records.
   RCPtr<Vector<ObjectRef>> list(Vector<ObjectRef>::alloc(0));
   for (const SourceInfo &r : records) list->push_back(ObjectRef(new SourceInfo(r)));
   std::ostringstream text;
   list->printOn(text);
   return text.str() + "\n";
}

// One push may complete no value, one or several, so the results of all pushes are joined in
// order.
std::vector<std::string> frameAll(ProbeValueFramer &framer, const std::vector<std::string> &chunks) {
   std::vector<std::string> values;
   for (const std::string &chunk : chunks)
      for (std::string &value : framer.push(chunk)) values.push_back(std::move(value));
   return values;
}

// The framer hands out values without the line end that sent() adds, so expected texts are cut
// after the last '>'. Without a '>' the result is empty, as npos + 1 is 0.
std::string trimmed(const std::string &line) { return line.substr(0, line.find_last_of('>') + 1); }

TEST(ProbeValueFramerTest, EveryValueArrivesWholeHoweverTheStreamIsCut) {
   const std::string a = sent({record(1, 1, 0, 0), record(2, 0, 1, 0)});
   const std::string b = sent({});
   const std::string c = sent({record(3, 0, 0, 1)});
   // The reply line comes first in the stream and must not come out as a value.
   const std::string stream = "connect ok 3\n" + a + b + c;
   struct Case {
      const char *name;
      std::vector<std::string> chunks;
   } cases[] = {
       {"one read", {stream}},
       {"reply merged with the first value, the rest split",
        {stream.substr(0, 20), stream.substr(20, 100), stream.substr(120)}},
       {"reply alone, then every value in two", {"connect ok 3\n", a.substr(0, 7), a.substr(7) + b.substr(0, 3),
                                                 b.substr(3) + c.substr(0, c.size() - 4), c.substr(c.size() - 4)}},
   };
   for (const Case &cut : cases) {
      ProbeValueFramer framer;
      EXPECT_EQ(frameAll(framer, cut.chunks), (std::vector<std::string>{trimmed(a), trimmed(b), trimmed(c)}))
          << cut.name;
      // Nothing may be held back once the last value is out, not even its line end.
      EXPECT_EQ(framer.pending(), 0u);
   }
   // One byte at a time.
   ProbeValueFramer framer;
   std::vector<std::string> bytes;
   for (char ch : stream) bytes.emplace_back(1, ch);
   EXPECT_EQ(frameAll(framer, bytes).size(), 3u);
}

TEST(ProbeValueFramerTest, AValueBeyondTheLimitIsDroppedAndTheNextStillArrives) {
   const std::string big = sent({record(1, 1, 0, 0), record(2, 0, 1, 0), record(3, 0, 0, 1)});
   const std::string small = sent({});
   // With the limit at half the big value and chunks of 16 bytes, the limit is passed in the
   // middle of the value, while more of it is still to come.
   ProbeValueFramer framer(big.size() / 2);
   std::vector<std::string> chunks;
   for (std::size_t at = 0; at < big.size(); at += 16) chunks.push_back(big.substr(at, 16));
   std::size_t mostPending = 0;
   std::vector<std::string> values;
   for (const std::string &chunk : chunks) {
      for (std::string &value : framer.push(chunk)) values.push_back(value);
      mostPending = std::max(mostPending, framer.pending());
   }
   EXPECT_TRUE(values.empty());
   // The framer may hold one byte more than the limit, however long the value runs on.
   EXPECT_LE(mostPending, big.size() / 2 + 1);
   EXPECT_EQ(framer.dropped(), 1u);
   // The dropped value's own inner items are not taken for values.
   EXPECT_EQ(framer.push(small), std::vector<std::string>{trimmed(small)});
}

TEST(SourceListReaderTest, ReadsTheRecordsTheServerPrints) {
   // Fractions such as 0.125 and 0.875 are exact in binary and print in few digits, so they can be
   // compared with EXPECT_EQ after the trip through text.
   SourceInfo streamed = record(7, 0.25f, -0.5f, 0.125f, 0.875f);
   streamed.has_host = true, streamed.host = "127.0.0.1", streamed.port = 7001;
   ProbeValueFramer framer;
   const std::vector<std::string> values = framer.push(sent({record(2, 1, 0, 0, 0.5f), streamed}));
   ASSERT_EQ(values.size(), 1u);
   RCPtr<Vector<ObjectRef>> list = parseSourceList(values[0]);
   ASSERT_EQ(list->size(), 2u);
   const auto &first = object_cast<SourceInfo>((*list)[0]);
   const auto &second = object_cast<SourceInfo>((*list)[1]);
   EXPECT_EQ(first.source_id, 2);
   EXPECT_EQ(first.x, 1.0f);
   EXPECT_FALSE(first.has_host);
   EXPECT_EQ(second.source_id, 7);
   EXPECT_EQ(second.y, -0.5f);
   EXPECT_EQ(second.strength, 0.875f);
   EXPECT_EQ(second.host, "127.0.0.1");
   EXPECT_EQ(second.port, 7001);
   EXPECT_EQ(parseSourceList(trimmed(sent({})))->size(), 0u);
}

TEST(SourceListReaderTest, RefusesEverythingButListsOfSourceRecords) {
   // Other value types, lists holding something other than source records, an unknown field, texts
   // cut short and texts that are no list at all.
   const char *refused[] = {
       "<Vector<float> 1 2 3 >",
       "<SourceInfo <source_id 1 > >",
       "<Matrix<float> <rows 100000> <cols 100000> <data > >",
       "<Vector<ObjectRef> <Vector<ObjectRef> > >",
       "<Vector<ObjectRef> <SourceInfo <source_id 1 > > <int 5 > >",
       "<Vector<ObjectRef> 5 >",
       "<Vector<ObjectRef> <SourceInfo <speed 3 > > >",
       "<Vector<ObjectRef> <SourceInfo <x 1 2 >",
       "<Vector<ObjectRef> ",
       "{Vector<ObjectRef> |",
       "nil",
       "",
   };
   for (const char *text : refused) {
      try {
         parseSourceList(text);
         ADD_FAILURE() << "read: " << text;
      } catch (BaseException *e) {
         // The exception is thrown as a pointer, so whoever catches it has to delete it.
         delete e;
      }
   }
}

}  // namespace
}  // namespace NV
