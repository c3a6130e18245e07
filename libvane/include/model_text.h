#ifndef NV_MODEL_TEXT_H
#define NV_MODEL_TEXT_H

// The toolboxes' models share one text form: "<Type" then "<key value>"
// items up to a closing ">". A model's readFrom reads its items with
// readItems, handing it a function that reads the value of one key.

#include <istream>
#include <string>
#include <type_traits>

#include "ObjectParser.h"

namespace NV {

// A failure of className's reader.
inline ParsingException *readError(const std::string &className, const std::string &what) {
   return new ParsingException(className + "::readFrom : " + what);
}

// What a value reader made of a key: a reader that answers bool says Read
// (true) or Unknown (false).
enum class Item {
   Unknown,
   Read,
   ReadAndClosed,  // the key carried the item's ">" itself, as "<data>" does
};

// How an item opens: with "<", or, for texts of older writers, with any
// character at all.
enum class ItemOpening { Bracket, AnyCharacter };

// Reads items up to the closing ">". readValue(key) reads the value of a key
// it knows; an unknown key, a value that fails to read and a missing ">" are
// ParsingExceptions naming className.
template <class ReadValue>
void readItems(std::istream &in, const std::string &className, ReadValue readValue,
               ItemOpening opening = ItemOpening::Bracket) {
   const auto fail = [&](const std::string &what) { return readError(className, what); };
   while (true) {
      char ch = 0;
      in >> ch;
      if (in && ch == '>') return;
      if (!in || (opening == ItemOpening::Bracket && ch != '<')) throw fail("Parse error: '<' expected");
      const std::string key = readWord(in);
      Item item;
      if constexpr (std::is_same_v<decltype(readValue(key)), bool>)
         item = readValue(key) ? Item::Read : Item::Unknown;
      else
         item = readValue(key);
      if (item == Item::Unknown) throw fail("unknown argument: " + key);
      if (in.fail()) throw fail("Parse error trying to build " + key);
      if (item == Item::Read && readWord(in) != ">") throw fail("Parse error: '>' expected ");
   }
}

// A count or dimension of key: negative values and values above limit are
// refused before anything is sized by them. A value that does not read
// leaves value as it was and the stream failed.
template <class T>
void readCount(std::istream &in, T &value, const std::string &className, const std::string &key, long long limit) {
   long long read = 0;
   if (!(in >> read)) return;
   if (read < 0 || read > limit) throw readError(className, key + " out of range: " + std::to_string(read));
   value = static_cast<T>(read);
}

// The typed reader of a model: "<", its type word, then its items, read by
// the model's readFrom.
template <class T>
std::istream &readTyped(std::istream &in, T &model, const std::string &type) {
   if (isValidType(in, type)) model.readFrom(in);
   return in;
}

}  // namespace NV

#endif
