#ifndef NV_NNET_ITEM_READER_H
#define NV_NNET_ITEM_READER_H

#include <istream>
#include <string>

#include "ObjectParser.h"

namespace NV {

inline ParsingException *readError(const std::string &className, const std::string &what) {
   return new ParsingException(className + "::readFrom : " + what);
}

// Reads the "<key value >" items of a model's text form up to its closing
// ">". readValue(key) reads the value of a key it knows and answers false for
// any other key.
template <class ReadValue>
void readItems(std::istream &in, const std::string &className, ReadValue readValue) {
   while (true) {
      char ch = 0;
      in >> ch;
      if (in && ch == '>') return;
      if (!in || ch != '<') throw readError(className, "Parse error: '<' expected");
      std::string key = readWord(in);
      if (!readValue(key)) throw readError(className, "unknown argument: " + key);
      if (in.fail()) throw readError(className, "Parse error trying to build " + key);
      if (readWord(in) != ">") throw readError(className, "Parse error: '>' expected ");
   }
}

}  // namespace NV

#endif
