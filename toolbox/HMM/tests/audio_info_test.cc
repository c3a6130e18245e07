/*
 * Checks the text form of an audio record: a transcript string and two optional pairs of
 * positions, coarse and fine. Records are printed, read back and compared field by field and as
 * text. The remaining tests cover quoting, repeated items, malformed input and a stream that holds
 * no object at all.
 */
#include "audio_info.h"

#include <gtest/gtest.h>

#include <sstream>

#include "nvtest.h"

using namespace NV;
using namespace NV::test;

namespace {

AudioInfo readInfo(const std::string &text) {
   AudioInfo info;
   std::istringstream in(text);
   in >> info;
   return info;
}

}  // namespace

TEST(AudioInfo, NewRecordStartsAtZeroAndPrintsOnlyItsText) {
   AudioInfo info;
   EXPECT_EQ(info.coarse_start, 0);
   EXPECT_EQ(info.coarse_end, 0);
   EXPECT_EQ(info.fine_start, 0);
   EXPECT_EQ(info.fine_end, 0);
   // The transcript is printed even when empty, while the positions stay out because neither pair
   // is flagged as present.
   EXPECT_EQ(print(info), "<AudioInfo \n<ortho \"\" >\n>\n");
   // A record made by its registered type name must start in the same state as one built directly.
   const ObjectRef made = Object::newObject("AudioInfo");
   EXPECT_EQ(print(made), print(info));
}

TEST(AudioInfo, TextFormReadsBackWhatItPrints) {
   struct Case {
      const char *name;
      std::string ortho;
      bool coarse, fine;
   };
   const Case cases[] = {
       {"empty", "", false, false},
       {"blanks and a line break", "  two  words\nand more ", false, false},
       {"quote and backslashes", "say \"hi\" \\ C:\\dir\\", false, false},
       {"coarse pair", "a", true, false},
       {"fine pair", "b", false, true},
       {"both pairs", "c", true, true},
   };
   for (const Case &c : cases) {
      AudioInfo info;
      info.ortho = c.ortho;
      info.has_coarse = c.coarse;
      // The positions are set in every case, even where the flag is off, so a printer that ignored
      // the flags would be caught. The -7 covers negative values.
      info.coarse_start = 3;
      info.coarse_end = -7;
      info.has_fine = c.fine;
      info.fine_start = 11;
      info.fine_end = 12;
      const std::string text = print(info);
      const ObjectRef back = parse(text);
      const AudioInfo &got = object_cast<AudioInfo>(back);
      EXPECT_EQ(got.ortho, c.ortho) << c.name;
      EXPECT_EQ(got.has_coarse, c.coarse) << c.name;
      EXPECT_EQ(got.has_fine, c.fine) << c.name;
      // Positions of an absent pair are not in the text, so only flagged pairs can be compared.
      if (c.coarse) {
         EXPECT_EQ(got.coarse_start, 3) << c.name;
         EXPECT_EQ(got.coarse_end, -7) << c.name;
      }
      if (c.fine) {
         EXPECT_EQ(got.fine_start, 11) << c.name;
         EXPECT_EQ(got.fine_end, 12) << c.name;
      }
      EXPECT_EQ(print(got), text) << c.name;
   }
}

// coarse_start alone marks the whole coarse pair as present, so coarse_end prints with its initial
// 0. Of the two fine_end items, 10 replaces 9.
TEST(AudioInfo, ReadingOnePositionSetsItsPairAndTheLastValueWins) {
   const AudioInfo info = readInfo("<AudioInfo <coarse_start 4> <fine_end 9> <fine_end 10> >");
   EXPECT_EQ(print(info), "<AudioInfo \n<ortho \"\" >\n<coarse_start 4>\n<coarse_end 0>\n"
                          "<fine_start 0>\n<fine_end 10>\n>\n");
}

// The text holds a single backslash before b, which escapes nothing there, so both characters are
// kept.
TEST(AudioInfo, OldTextsKeepALoneBackslash) {
   EXPECT_EQ(readInfo("<AudioInfo <ortho \"a\\b\" > >").ortho, "a\\b");
}

TEST(AudioInfo, ReaderRefusesMalformedText) {
   // In the case with three quotes the transcript ends at the second one, so the b after it stands
   // where the closing bracket is due.
   const std::pair<const char *, const char *> cases[] = {
       {"<AudioInfo x>", "AudioInfo::readFrom : Parse error: '<' expected"},
       {"<AudioInfo <speaker 1> >", "AudioInfo::readFrom : unknown argument: speaker"},
       {"<AudioInfo <coarse_end x> >", "AudioInfo::readFrom : Parse error trying to build coarse_end"},
       {"<AudioInfo <ortho \"open", "AudioInfo::readFrom : Parse error trying to build ortho"},
       {"<AudioInfo <ortho no quote", "AudioInfo::readFrom : Parse error trying to build ortho"},
       {"<AudioInfo <ortho \"a\"b\" > >", "AudioInfo::readFrom : Parse error: '>' expected "},
       {"<AudioInfo <fine_start 1 2> >", "AudioInfo::readFrom : Parse error: '>' expected "},
   };
   for (const auto &[text, message] : cases)
      EXPECT_EQ(thrownMessage([&] { readInfo(text); }), message) << text;
   // The type name is checked before any item is read, so the message comes from ObjectParser and
   // not from AudioInfo.
   EXPECT_EQ(thrownMessage([] { readInfo("<Mean >"); }),
             "ObjectParser::isValidType : Parser expected type AudioInfo and got Mean");
}

// Text that does not open an object fails the stream without an exception and leaves the record as
// it was.
TEST(AudioInfo, TypedReaderLeavesOtherTextAlone) {
   std::istringstream in("x");
   AudioInfo info;
   info.ortho = "kept";
   in >> info;
   EXPECT_TRUE(in.fail());
   EXPECT_EQ(info.ortho, "kept");
}
