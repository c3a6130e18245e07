#ifndef NV_VQ_MODEL_FIXTURES_H
#define NV_VQ_MODEL_FIXTURES_H

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ObjectParser.h"
#include "Vector.h"

namespace NV::test {

// Frames that own their values, with the pointer list the models train on.
struct Frames {
   std::vector<std::vector<float>> values;
   std::vector<float *> pointers;

   explicit Frames(std::vector<std::vector<float>> _values) : values(std::move(_values)) {
      for (std::vector<float> &v : values) pointers.push_back(v.data());
   }
};

// A model of type T read from its text form.
template <class T>
T readModel(const std::string &text) {
   std::istringstream in(text);
   T model;
   in >> model;
   return model;
}

// Captures what f writes to std::cout (growth writes its leaves there).
template <class F>
std::string capturedStdout(F &&f) {
   std::ostringstream text;
   std::streambuf *saved = std::cout.rdbuf(text.rdbuf());
   try {
      f();
   } catch (...) {
      std::cout.rdbuf(saved);
      throw;
   }
   std::cout.rdbuf(saved);
   return text.str();
}

// How often word occurs in text.
inline int occurrences(const std::string &text, const std::string &word) {
   int n = 0;
   for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) n++;
   return n;
}

inline std::vector<float> floatsOfVector(const Vector<float> &v) { return {v.begin(), v.end()}; }

inline Vector<float> vectorOf(const std::vector<float> &values) {
   Vector<float> v(values.size());
   std::copy(values.begin(), values.end(), v.begin());
   return v;
}

}  // namespace NV::test

#endif
