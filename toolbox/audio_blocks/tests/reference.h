#ifndef NV_AUDIO_TEST_REFERENCE_H
#define NV_AUDIO_TEST_REFERENCE_H

// Independent reference checks: numpy/scipy through Debian's python3 running
// reference.py beside this file, and sox. Data goes through files in a
// temporary folder.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace NV::test {

class TempDir {
   std::filesystem::path dir;

 public:
   TempDir() {
      std::string pattern = (std::filesystem::temp_directory_path() / "nvaudio-XXXXXX").string();
      if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
      dir = pattern;
   }
   ~TempDir() { std::filesystem::remove_all(dir); }
   TempDir(const TempDir &) = delete;
   TempDir &operator=(const TempDir &) = delete;
   std::string operator/(const std::string &name) const { return (dir / name).string(); }
};

inline void runCommand(const std::string &command) {
   const int status = std::system(command.c_str());
   ASSERT_EQ(status, 0) << command;
}

inline std::vector<std::uint8_t> readBytes(const std::string &path) {
   std::ifstream in(path, std::ios::binary);
   return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <class T>
void writeArray(const std::string &path, const std::vector<T> &values) {
   std::ofstream out(path, std::ios::binary);
   out.write(reinterpret_cast<const char *>(values.data()), values.size() * sizeof(T));
}

template <class T>
std::vector<T> readArray(const std::string &path) {
   const std::vector<std::uint8_t> bytes = readBytes(path);
   std::vector<T> values(bytes.size() / sizeof(T));
   std::copy(bytes.begin(), bytes.begin() + values.size() * sizeof(T),
             reinterpret_cast<std::uint8_t *>(values.data()));
   return values;
}

// Runs `reference.py command args... in out` on float32 input and answers
// its float64 output.
inline std::vector<double> pythonReference(const std::string &command,
                                           const std::vector<std::string> &args,
                                           const std::vector<float> &input) {
   TempDir tmp;
   writeArray(tmp / "in.bin", input);
   std::string line = "/usr/bin/python3 " AUDIO_TEST_DIR "/reference.py " + command;
   for (const std::string &a : args) line += " " + a;
   for (const char *file : {"in.bin", "out.bin"}) line += ' ' + tmp / file;
   runCommand(line);
   return readArray<double>(tmp / "out.bin");
}

// Uniform noise in [-scale, scale], reproducible.
inline std::vector<float> noise(std::size_t count, float scale, unsigned seed) {
   std::mt19937 gen(seed);
   std::uniform_real_distribution<float> dist(-scale, scale);
   std::vector<float> v(count);
   for (float &x : v) x = dist(gen);
   return v;
}

// A stable (minimum-phase) predictor 1, a[1], ..., a[order], stepped up in
// double from reflection coefficients drawn inside (-bound, bound).
inline std::vector<float> stablePredictor(int order, float bound, unsigned seed) {
   const std::vector<float> k = noise(static_cast<std::size_t>(order), bound, seed);
   std::vector<double> a{1.0};
   for (int i = 0; i < order; ++i) {
      std::vector<double> next(a);
      next.push_back(0.0);
      for (int j = 1; j <= i + 1; ++j) next[j] += k[i] * a[i + 1 - j];
      a = next;
   }
   return {a.begin(), a.end()};
}

}  // namespace NV::test

#endif
