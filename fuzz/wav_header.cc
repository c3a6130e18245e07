// Feeds arbitrary bytes to the WAV reader as a whole file. What it accepts
// must lie inside the file, and reading those samples as a loop, in blocks
// of a size drawn from the input, stays inside them. A refusal is fine;
// crashes, out-of-bounds reads and huge allocations are not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "BaseException.h"
#include "dsp_wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
   const std::span<const std::uint8_t> file(data, size);
   const NV::dsp::WavParse wav = NV::dsp::parseWav(file);
   if (!wav.ok) return 0;
   if (wav.header.dataOffset > size || wav.header.dataLength > size - wav.header.dataOffset) std::abort();
   const std::span<const std::uint8_t> samples = file.subspan(wav.header.dataOffset, wav.header.dataLength);
   std::vector<std::uint8_t> block(1 + size % 509);
   std::size_t position = 0;
   try {
      for (int i = 0; i < 4; i++) NV::dsp::readLooped(samples, position, block);
   } catch (NV::BaseException *e) {
      delete e;
   }
   return 0;
}
