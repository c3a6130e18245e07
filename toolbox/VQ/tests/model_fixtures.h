/*
 * Reads models from text literals through their stream operator and copies values between
 * std::vector and the toolbox's Vector, so tests can write a codebook as a string and compare
 * results as standard containers.
 */
#ifndef NV_VQ_MODEL_FIXTURES_H
#define NV_VQ_MODEL_FIXTURES_H

#include <sstream>
#include <string>
#include <vector>

#include "ObjectParser.h"
#include "Vector.h"
#include "frames_fixture.h"
#include "nvtest.h"

namespace NV::test {

// A model of type T read from its text form.
template <class T>
T readModel(const std::string &text) {
   std::istringstream in(text);
   T model;
   in >> model;
   return model;
}

inline std::vector<float> floatsOfVector(const Vector<float> &v) { return {v.begin(), v.end()}; }

inline Vector<float> vectorOf(const std::vector<float> &values) {
   // Sized before the copy, because std::copy writes through existing elements and does not grow
   // the vector.
   Vector<float> v(values.size());
   std::copy(values.begin(), values.end(), v.begin());
   return v;
}

}  // namespace NV::test

#endif
