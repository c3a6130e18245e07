/*
 * Checks how rule text is cut into words and how words are joined again, and that a command word
 * in the text is reported without being run. Splitting takes two character lists: separators are
 * dropped, while single characters end a word and are kept as tokens themselves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Tokenizer.h"
#include "nvtest.h"

using namespace NV;

namespace {

Vector<char> chars(const std::string &list) {
   Vector<char> v;
   v.assign(list.begin(), list.end());
   return v;
}

std::vector<std::string> tokens(const std::string &text, const std::string &single, const std::string &separators) {
   Vector<std::string> out;
   // The list starts out filled so that every call also shows whether the old content is cleared.
   out.push_back("left over");
   Vector<char> s = chars(single), sep = chars(separators);
   string_to_token(out, text, s, sep);
   return {out.begin(), out.end()};
}

}  // namespace

TEST(FuzzyTokenizer, SplitsRuleTexts) {
   const std::vector<std::string> four{"TEMP", "HOT", "HUMIDITY", "LOW"};
   for (const char *text : {"TEMP:HOT HUMIDITY:LOW", "TEMP;;HOT;;HUMIDITY;;LOW", "TEMP   HOT  HUMIDITY    LOW",
                            "TEMP:HOT HUMIDITY:LOW;", "\tTEMP:HOT\nHUMIDITY:LOW  "})
      EXPECT_EQ(tokens(text, "", " :;"), four) << text;
   EXPECT_EQ(tokens(":WORD:", "", " :;"), std::vector<std::string>{"WORD"});
   // The comma is dropped as a separator, but both brackets come back as tokens.
   EXPECT_EQ(tokens("f(a,b)", "()", ","), (std::vector<std::string>{"f", "(", "a", "b", ")"}));
   // Nothing left from the earlier content, also when nothing is found.
   for (const char *text : {"", "   ", " :: ;; : "}) EXPECT_EQ(tokens(text, "", " :;"), std::vector<std::string>{});
   // A character in both lists empties the result, whatever the text.
   EXPECT_EQ(tokens("abc", ",", ",;"), std::vector<std::string>{});
}

TEST(FuzzyTokenizer, Helpers) {
   const std::string twelve = int_to_string(12);
   EXPECT_EQ(twelve, test::bytes("12\0"));
   EXPECT_EQ(int_to_string(-7), test::bytes("-7\0"));

   Vector<std::string> list;
   list.assign({"a", "b", "c"});
   auto at = list.begin();
   // The iterator is moved along by the call and ends at list.end(), which is why the same call
   // repeated gives an empty string. It must be set again before another join.
   EXPECT_EQ(vector_of_string_to_string(at, list, ", "), "a, b, c");
   EXPECT_EQ(at, list.end());
   EXPECT_EQ(vector_of_string_to_string(at, list, ", "), "");
   at = list.end() - 1;
   EXPECT_EQ(vector_of_string_to_string(at, list, ", "), "c");
}

// Command words in rule text are only detected: nothing runs.
TEST(FuzzyTokenizer, CommandDetectionOnlyDetects) {
   const std::string marker = test::scratchFile("fuzzy_command_ran");
   // A file left by an earlier run would make the last check fail.
   std::filesystem::remove(marker);
   struct Case {
      std::string text;
      bool detected;
      std::size_t words;
   };
   // The word counts only as the first one and standing alone. Words split at blanks here and not
   // at colons, so "nl_sys_command:touch" with the path attached is one word and goes undetected.
   const Case cases[] = {
       {"", false, 0},
       {"   ", false, 0},
       {"nl_sys_command touch " + marker, true, 3},
       {"nl_sys_command:touch" + marker, false, 1},
       {"TEMP:HOT nl_sys_command", false, 2},
   };
   for (const Case &c : cases) {
      Vector<std::string> words;
      std::string text = c.text;
      EXPECT_EQ(string_contain_nl_sys_command(words, text), c.detected) << c.text;
      EXPECT_EQ(words.size(), c.words) << c.text;
   }
   EXPECT_FALSE(std::filesystem::exists(marker));
}
