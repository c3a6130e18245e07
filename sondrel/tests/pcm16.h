#ifndef NV_SONDREL_PCM16_H
#define NV_SONDREL_PCM16_H

#include <cstdint>
#include <string>
#include <vector>

namespace NV::test {

// The 16-bit little-endian samples of bytes, from byte from on.
inline std::vector<int> pcm16Samples(const std::string &bytes, std::size_t from = 0) {
   std::vector<int> out;
   for (std::size_t k = from; k + 1 < bytes.size(); k += 2)
      out.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[k]) |
                                              (static_cast<unsigned char>(bytes[k + 1]) << 8)));
   return out;
}

}  // namespace NV::test

#endif
