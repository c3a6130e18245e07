/*
 * Text helpers built around one left-to-right scan that cuts a string into words, with the command
 * check reusing that scan on whitespace alone.
 */
#include "Tokenizer.h"

#include <algorithm>
#include <cctype>

namespace NV {

namespace {

bool contains(const Vector<char> &list, char c) { return std::find(list.begin(), list.end(), c) != list.end(); }

// The cast is needed because isspace is undefined for a negative char other than EOF.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

void string_to_token(Vector<std::string> &tokens, const std::string &text, Vector<char> &single,
                     Vector<char> &separators) {
   tokens.clear();
   for (char c : single)
      if (contains(separators, c)) return;
   std::size_t at = 0;
   while (at < text.size()) {
      const char c = text[at];
      if (isBlank(c) || contains(separators, c)) {
         at++;
      } else if (contains(single, c)) {
         tokens.push_back(std::string(1, c));
         at++;
      } else {
         const std::size_t start = at;
         // The first character already passed all three tests, so a word is never empty. With '+'
         // in single, "x+1" gives "x", "+", "1".
         while (at < text.size() && !isBlank(text[at]) && !contains(separators, text[at]) &&
                !contains(single, text[at]))
            at++;
         tokens.push_back(text.substr(start, at - start));
      }
   }
}

// The NUL counts in the length: 12 gives a string of size 3.
std::string int_to_string(int value) { return std::to_string(value) + '\0'; }

std::string vector_of_string_to_string(Vector<std::string>::iterator &position, Vector<std::string> &list,
                                       std::string separator) {
   std::string joined;
   for (bool first = true; position != list.end(); ++position, first = false) {
      if (!first) joined += separator;
      joined += *position;
   }
   return joined;
}

bool string_contain_nl_sys_command(Vector<std::string> &tokens, std::string &text) {
   Vector<char> none;
   // Two empty lists cannot overlap, so the scan always runs; tokens stays filled even when the
   // answer is false.
   string_to_token(tokens, text, none, none);
   return !tokens.empty() && tokens[0] == "nl_sys_command";
}

}  // namespace NV
