/*
 * Converts between raw audio bytes and float samples, and reads the length field of a SPHERE
 * header. decodeSamples expands companded bytes through tables or widens linear ones, while
 * encodeSamples writes linear integers only, with lowBits doing the rounding. Both check the
 * buffer sizes before they touch a sample.
 */
#include "dsp_codec.h"

#include <cmath>
#include <cstring>

#include "dsp_check.h"

namespace NV::dsp {

std::optional<Encoding> encodingFromName(std::string_view name) {
   if (name == "ULAW") return Encoding::ULaw;
   if (name == "ALAW") return Encoding::ALaw;
   if (name == "LIN8") return Encoding::Lin8;
   if (name == "LIN16") return Encoding::Lin16;
   if (name == "SPHERE" || name == "NIST") return Encoding::Sphere;
   return std::nullopt;
}

int bytesPerSample(Encoding encoding) {
   return encoding == Encoding::Lin16 ? 2 : 1;
}

void decodeSamples(Encoding encoding, std::span<const std::uint8_t> raw, std::span<float> out) {
   const std::size_t count = out.size();
   // The division ignores a trailing partial sample: 5 bytes of Lin16 count as 2 samples.
   require(raw.size() / bytesPerSample(encoding) >= count,
           "fewer raw bytes than samples to decode");
   switch (encoding) {
      case Encoding::ULaw:
      // No header is skipped here, so for Sphere raw must already start at the first sample.
      case Encoding::Sphere:
         for (std::size_t i = 0; i < count; ++i) out[i] = ulaw2linear[raw[i]];
         return;
      case Encoding::ALaw:
         for (std::size_t i = 0; i < count; ++i) out[i] = alaw2linear[raw[i]];
         return;
      case Encoding::Lin8:
         for (std::size_t i = 0; i < count; ++i) out[i] = raw[i];
         return;
      case Encoding::Lin16:
         for (std::size_t i = 0; i < count; ++i) {
            std::int16_t v;
            // Copied bytewise because raw need not be aligned for a 16-bit read.
            std::memcpy(&v, raw.data() + 2 * i, sizeof v);
            out[i] = v;
         }
         return;
   }
   refuse("Unimplemented encoding type");
}

namespace {

// The rounded value's low-order 32 bits: what a wrapping integer keeps.
std::uint32_t lowBits(float value) {
   const double r = std::rint(static_cast<double>(value));
   if (!std::isfinite(r)) return 0;
   // Beyond 2^63 the low-order bits of a double are all zero anyway.
   if (std::fabs(r) >= 0x1p63) return 0;
   // Converting a negative double straight to unsigned is undefined, so it passes through int64:
   // -1 becomes 0xFFFFFFFF, and 300 written as one byte becomes 44.
   return static_cast<std::uint32_t>(static_cast<std::int64_t>(r));
}

}  // namespace

void encodeSamples(std::span<const float> frame, int bytesPerSample, std::span<std::uint8_t> out) {
   require(bytesPerSample == 1 || bytesPerSample == 2 || bytesPerSample == 4,
           "samples can be written with 1, 2 or 4 bytes only");
   // Both tests are needed: the division alone would accept 7 bytes for three 2-byte samples.
   require(out.size() / bytesPerSample == frame.size() && out.size() % bytesPerSample == 0,
           "encoded samples: output is not the frame's length times the sample size");
   std::uint8_t *p = out.data();
   for (float value : frame) {
      const std::uint32_t bits = lowBits(value);
      if (bytesPerSample == 1) {
         *p = static_cast<std::uint8_t>(bits);
      } else if (bytesPerSample == 2) {
         const std::uint16_t v = static_cast<std::uint16_t>(bits);
         std::memcpy(p, &v, sizeof v);
      } else {
         std::memcpy(p, &bits, sizeof bits);
      }
      p += bytesPerSample;
   }
}

int sphereHeaderLength(std::span<const std::uint8_t> lead) {
   require(lead.size() >= kSphereLeadBytes, "SPHERE header shorter than its first two lines");
   // Byte 15 ends the second line: the number is read from bytes 11 to 14.
   std::size_t i = 11;
   const std::size_t end = kSphereLeadBytes - 1;
   // The same characters that isspace accepts in the C locale, independent of the current locale.
   auto blank = [](std::uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
   while (i < end && blank(lead[i])) ++i;
   bool negative = false;
   if (i < end && (lead[i] == '+' || lead[i] == '-')) negative = lead[i++] == '-';
   int value = 0;
   // At most four digits are read, so value stays within 9999 and cannot overflow. Reading stops
   // at the first other character: "12 4" gives 12, and "-512" gives -512, so callers must expect
   // a negative length.
   for (; i < end && lead[i] >= '0' && lead[i] <= '9'; ++i) value = value * 10 + (lead[i] - '0');
   return negative ? -value : value;
}

}  // namespace NV::dsp
