#ifndef NV_FRAMES_FIXTURE_H
#define NV_FRAMES_FIXTURE_H

#include <utility>
#include <vector>

namespace NV::test {

// Frames that own their values, with the pointer list the models train on.
struct Frames {
   std::vector<std::vector<float>> values;
   std::vector<float *> pointers;

   explicit Frames(std::vector<std::vector<float>> _values) : values(std::move(_values)) {
      for (std::vector<float> &v : values) pointers.push_back(v.data());
   }
};

}  // namespace NV::test

#endif
