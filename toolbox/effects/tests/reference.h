/*
 * Runs a command of the Python script and returns what it computed, and makes seeded noise for
 * test input. The input travels as raw floats in one scratch file and the result comes back as raw
 * doubles in another, both removed afterwards.
 */
#ifndef NV_EFFECTS_TEST_REFERENCE_H
#define NV_EFFECTS_TEST_REFERENCE_H

// numpy references through Debian's python3 running reference.py beside
// this file; data goes through files in a scratch folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "nvtest.h"

namespace NV::test {

inline std::vector<double> pythonReference(const std::string &command, const std::vector<std::string> &args,
                                           const std::vector<float> &input) {
   const std::string in = scratchFile("effects_in.bin"), out = scratchFile("effects_out.bin");
   // The stream is a temporary, so the file is flushed and closed at the end of this statement,
   // before the script opens it.
   std::ofstream(in, std::ios::binary)
       .write(reinterpret_cast<const char *>(input.data()), static_cast<std::streamsize>(input.size() * sizeof(float)));
   std::string line = "/usr/bin/python3 " EFFECTS_TEST_DIR "/reference.py " + command;
   // The arguments are joined by blanks and not quoted, so each must be a single plain word or
   // number.
   for (const std::string &a : args) line += " " + a;
   line += " " + in + " " + out;
   // A failure is recorded but does not end the function, so callers check the size of the result
   // before they index it.
   EXPECT_EQ(std::system(line.c_str()), 0) << line;
   const std::string bytes = fileContents(out);
   // The division drops trailing bytes that do not fill a double: 20 bytes give 2 values.
   std::vector<double> values(bytes.size() / sizeof(double));
   std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(values.size() * sizeof(double)),
             reinterpret_cast<char *>(values.data()));
   std::remove(in.c_str());
   std::remove(out.c_str());
   return values;
}

// Uniform noise in [-scale, scale], reproducible.
inline std::vector<float> noise(std::size_t count, float scale, unsigned seed) {
   std::mt19937 gen(seed);
   std::uniform_real_distribution<float> dist(-scale, scale);
   std::vector<float> v(count);
   for (float &x : v) x = dist(gen);
   return v;
}

}  // namespace NV::test

#endif
