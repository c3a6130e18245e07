#ifndef NV_PYTHON_REFERENCE_H
#define NV_PYTHON_REFERENCE_H

// Independent reference checks: scripts kept beside a component's tests
// (NORVANE_TEST_SOURCE_DIR), run by Debian's python3 with numpy, scipy and
// scikit-learn. Data goes through files in a temporary folder.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace NV::test {

class TempDir {
   std::filesystem::path dir;

 public:
   TempDir() {
      std::string pattern = (std::filesystem::temp_directory_path() / "norvane-XXXXXX").string();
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

#ifdef NORVANE_TEST_SOURCE_DIR
// The command that runs script, beside the tests, with arguments.
inline std::string pythonCommand(const std::string &script, const std::string &arguments) {
   return "/usr/bin/python3 " NORVANE_TEST_SOURCE_DIR "/" + script + " " + arguments;
}

// What script prints on standard output; a failing run fails the test.
inline std::string pythonOutput(const std::string &script, const std::string &arguments) {
   const std::string command = pythonCommand(script, arguments);
   std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
   std::string text;
   char chunk[4096];
   for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe.get())) > 0;) text.append(chunk, n);
   EXPECT_EQ(pclose(pipe.release()), 0) << command;
   return text;
}

// Runs `script command args... in out` on float32 input and answers its
// float64 output.
inline std::vector<double> pythonReference(const std::string &command, const std::vector<std::string> &args,
                                           const std::vector<float> &input,
                                           const std::string &script = "reference.py") {
   TempDir tmp;
   writeArray(tmp / "in.bin", input);
   std::string arguments = command;
   for (const std::string &a : args) arguments += " " + a;
   for (const char *file : {"in.bin", "out.bin"}) arguments += ' ' + tmp / file;
   runCommand(pythonCommand(script, arguments));
   return readArray<double>(tmp / "out.bin");
}
#endif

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
