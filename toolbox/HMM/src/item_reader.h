#ifndef NV_HMM_ITEM_READER_H
#define NV_HMM_ITEM_READER_H

#include <istream>
#include <limits>
#include <string>

#include "BaseException.h"
#include "DiagGMM.h"
#include "ObjectParser.h"

namespace NV {

// What an item reader made of a key.
enum class Item { Unknown, Read, ReadAndClosed };

// The item loop of the mixture's parts: "<key value>" items up to ">". Any
// character opens an item, as older writers relied on. A part of dimension 0
// writes "<data>", whose key then carries its own closing bracket.
template <class F>
void readItems(std::istream &in, const std::string &className, F readValue) {
   while (true) {
      char ch = 0;
      in >> ch;
      if (!in) throw new ParsingException(className + "::readFrom : Parse error: '<' expected");
      if (ch == '>') return;
      const std::string key = readWord(in);
      const Item item = readValue(key);
      if (item == Item::Unknown) throw new ParsingException(className + "::readFrom : unknown argument: " + key);
      if (in.fail()) throw new ParsingException(className + "::readFrom : Parse error trying to build " + key);
      if (item == Item::Read && readWord(in) != ">")
         throw new ParsingException(className + "::readFrom : Parse error: '>' expected ");
   }
}

// Longest frame the models take, the packed mixture's: a dimension read from
// text is checked against it before anything is sized by it. A part may omit
// its data, so a few bytes of text claim this many values: the bound keeps a
// short list of such parts from taking gigabytes.
constexpr long long maxDimension = DiagGMM::maxDim;

// A dimension or count from text: negative and absurd values are refused.
template <class T>
void readSize(std::istream &in, T &value, const std::string &className, const std::string &key,
              long long limit = maxDimension) {
   long long read = 0;
   if (!(in >> read)) return;
   if (read < 0 || read > limit)
      throw new ParsingException(className + "::readFrom : " + key + " out of range: " + std::to_string(read));
   value = static_cast<T>(read);
}

}  // namespace NV

#endif
