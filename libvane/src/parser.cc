/*
 * Reads the small pieces from which objects are parsed: words, the opening type tag and the mark
 * before binary data. Input that does not begin an object sets failbit, while input that is
 * malformed throws.
 */
#include "ObjectParser.h"

#include <cctype>

namespace NV {

thread_local int ReadDepthGuard::depth = 0;

ReadDepthGuard::ReadDepthGuard() {
   if (++depth > max_depth) {
      // The destructor does not run when the constructor throws, so the count is restored by hand.
      --depth;
      throw new ParsingException("Objects nested too deeply");
   }
}

std::string readWord(std::istream &in, std::size_t maxLength) {
   std::string word;
   in >> std::ws;
   // Peeking leaves the space after the word in the stream.
   for (int c = in.peek(); c != std::char_traits<char>::eof() && !std::isspace(c); c = in.peek()) {
      if (word.size() == maxLength) throw new ParsingException("Word too long: " + word.substr(0, 32) + "...");
      word += static_cast<char>(in.get());
   }
   if (word.empty()) in.setstate(std::ios::failbit);
   return word;
}

void findBinarySync(std::istream &in) {
   // Blanks are skipped by >> and do not count towards the six characters tried.
   for (int i = 0; i < 6; i++) {
      char ch = 0;
      if (!(in >> ch)) break;
      if (ch == '|') return;
   }
   throw new ParsingException("Cannot find sync \"|\" symbol for unserialize");
}

bool isValidType(std::istream &in, std::string expectedType, bool binary) {
   char ch = 0;
   in >> ch;
   if (!in || ch != (binary ? '{' : '<')) {
      // The character goes back so that the caller can try another reading after clearing failbit.
      // Once the tag has opened, a wrong type throws instead.
      if (in) in.putback(ch);
      in.clear(std::ios::failbit);
      return false;
   }
   std::string type = readWord(in);
   if (type != expectedType)
      throw new ParsingException("ObjectParser::isValidType : Parser expected type " + expectedType +
                                 " and got " + type);
   return true;
}

}  // namespace NV
