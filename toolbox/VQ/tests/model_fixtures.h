#ifndef NV_VQ_MODEL_FIXTURES_H
#define NV_VQ_MODEL_FIXTURES_H

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ObjectParser.h"
#include "Vector.h"
#include "frames_fixture.h"

namespace NV::test {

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

inline std::vector<float> floatsOfVector(const Vector<float> &v) { return {v.begin(), v.end()}; }

inline Vector<float> vectorOf(const std::vector<float> &values) {
   Vector<float> v(values.size());
   std::copy(values.begin(), values.end(), v.begin());
   return v;
}

}  // namespace NV::test

#endif
