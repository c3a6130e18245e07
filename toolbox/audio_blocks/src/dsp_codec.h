#ifndef NV_DSP_CODEC_H
#define NV_DSP_CODEC_H

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace NV {

namespace detail {

// ITU-T G.711 expansions to 16-bit linear values, as the classic reference
// decoder computes them.
constexpr std::int16_t ulawExpand(std::uint8_t byte) {
   const int u = ~byte & 0xFF;
   const int t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
   return static_cast<std::int16_t>((u & 0x80) ? 0x84 - t : t - 0x84);
}

constexpr std::int16_t alawExpand(std::uint8_t byte) {
   const int a = byte ^ 0x55;
   int t = (a & 0x0F) << 4;
   const int seg = (a & 0x70) >> 4;
   if (seg == 0)
      t += 8;
   else if (seg == 1)
      t += 0x108;
   else
      t = (t + 0x108) << (seg - 1);
   return static_cast<std::int16_t>((a & 0x80) ? t : -t);
}

template <std::int16_t (*expand)(std::uint8_t)>
constexpr std::array<std::int16_t, 256> expansionTable() {
   std::array<std::int16_t, 256> table{};
   for (int b = 0; b < 256; ++b) table[b] = expand(static_cast<std::uint8_t>(b));
   return table;
}

}  // namespace detail

// Indexed by the coded byte.
inline constexpr std::array<std::int16_t, 256> ulaw2linear =
    detail::expansionTable<detail::ulawExpand>();
inline constexpr std::array<std::int16_t, 256> alaw2linear =
    detail::expansionTable<detail::alawExpand>();

namespace dsp {

// Sample encodings of raw audio streams. Sphere is a NIST SPHERE file of
// mu-law samples: a header, then one byte per sample.
enum class Encoding { ULaw = 0, ALaw = 1, Lin8 = 2, Lin16 = 3, Sphere = 4 };

// "ULAW", "ALAW", "LIN8", "LIN16", "SPHERE" or "NIST"; nothing for any other
// name (names are case-sensitive).
std::optional<Encoding> encodingFromName(std::string_view name);

// 2 for Lin16, 1 for the others.
int bytesPerSample(Encoding encoding);

// Decodes out.size() samples from raw, which must hold at least
// out.size() * bytesPerSample(encoding) bytes. Lin8 is the unsigned byte
// (0 to 255, no offset removed); Lin16 is signed, in the machine's byte order.
void decodeSamples(Encoding encoding, std::span<const std::uint8_t> raw, std::span<float> out);

// Encodes each value rounded to the nearest integer (halves to even) into
// bytesPerSample = 1, 2 or 4 bytes of the machine's byte order. Only the
// low-order bytes are kept, so values outside the width wrap; NaN and
// infinities are written as 0. out.size() must be frame.size() * bytesPerSample.
void encodeSamples(std::span<const float> frame, int bytesPerSample, std::span<std::uint8_t> out);

// A NIST SPHERE file starts with its format line and a line that holds the
// header length right-aligned before byte 15; the samples follow the header.
constexpr int kSphereLeadBytes = 16;

// The header length read from the first kSphereLeadBytes bytes of a file,
// the way atoi reads bytes 11 to 14: 0 when they hold no number, and possibly
// below kSphereLeadBytes, in which case no more of the header is skipped.
// Refused when fewer bytes are given.
int sphereHeaderLength(std::span<const std::uint8_t> lead);

}  // namespace dsp
}  // namespace NV

#endif
