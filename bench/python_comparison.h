#ifndef NV_BENCH_PYTHON_COMPARISON_H
#define NV_BENCH_PYTHON_COMPARISON_H

// Runs a comparison script of this folder with Debian's python on frames
// written to a scratch file: script FRAMES arguments... The scripts set their
// own thread counts (one, then every core). The variables that may pin
// OpenBLAS to a kernel are dropped for this command alone, so the anchor runs
// the kernel OpenBLAS picks for this machine (the scripts report it).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline void runPythonComparison(const std::string &script, const std::vector<float> &frames,
                                const std::string &arguments) {
   const std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / script;
   const std::string data = (std::filesystem::temp_directory_path() / ("norvane_" + script + ".f32")).string();
   std::ofstream(data, std::ios::binary)
       .write(reinterpret_cast<const char *>(frames.data()), frames.size() * sizeof(float));
   const std::string command =
       "env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 " + path.string() + " " + data + " " + arguments;
   if (std::system(command.c_str()) != 0) std::fprintf(stderr, "comparison failed: %s\n", command.c_str());
   std::filesystem::remove(data);
}

#endif
