#ifndef NV_TEXT_FORM_H
#define NV_TEXT_FORM_H

#include <istream>
#include <string>

#include "ObjectParser.h"

namespace NV {

// The toolboxes' models share one text form: "<key value>" items up to a
// closing ">". readValue(key) reads the value of a known key and answers
// false for an unknown one.
template <class F>
void readFields(std::istream &in, const std::string &className, F readValue) {
   while (true) {
      char ch = 0;
      in >> ch;
      if (in && ch == '>') return;
      if (!in || ch != '<') throw new ParsingException(className + "::readFrom : Parse error: '<' expected");
      const std::string key = readWord(in);
      if (!readValue(key)) throw new ParsingException(className + "::readFrom : unknown argument: " + key);
      if (in.fail()) throw new ParsingException(className + "::readFrom : Parse error trying to build " + key);
      if (readWord(in) != ">") throw new ParsingException(className + "::readFrom : Parse error: '>' expected ");
   }
}

// The typed reader of a model: "<", its type word, then its fields.
template <class T>
std::istream &readTyped(std::istream &in, T &model, const std::string &type) {
   if (isValidType(in, type)) model.readFrom(in);
   return in;
}

}  // namespace NV

#endif
