// Feeds arbitrary bytes to the SPHERE reader as the start of a file: the
// header length is read from its lead, and the samples after a header of
// that length are decoded. A refusal is fine; crashes, out-of-bounds reads
// and huge allocations are not.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "BaseException.h"
#include "dsp_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
   const std::span<const std::uint8_t> file(data, size);
   try {
      const int length = NV::dsp::sphereHeaderLength(file);
      const std::size_t skipped = length > NV::dsp::kSphereLeadBytes ? static_cast<std::size_t>(length)
                                                                       : NV::dsp::kSphereLeadBytes;
      if (skipped >= size) return 0;
      const std::span<const std::uint8_t> raw = file.subspan(skipped);
      std::vector<float> samples(raw.size());
      NV::dsp::decodeSamples(NV::dsp::Encoding::Sphere, raw, samples);
   } catch (NV::BaseException *e) {
      delete e;
   }
   return 0;
}
