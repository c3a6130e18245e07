/*
 * Turns float audio into the bytes of 16-bit mono WAV files. The two append functions convert each
 * value they keep to a sample and add it to the caller's string, low byte first, and the header is
 * built with the same byte writer. Nothing is stored here between calls: the decimation phase
 * belongs to the caller, who passes it back with the next frame.
 */
#include "wav_core.h"

#include <cmath>

#include "BaseException.h"

namespace NV::wav {

namespace {

void appendLittleEndian(std::string &bytes, std::uint64_t value, int width) {
   for (int k = 0; k < width; ++k) bytes.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

void appendSample(std::string &bytes, std::int16_t sample) {
   appendLittleEndian(bytes, static_cast<std::uint16_t>(sample), 2);
}

}  // namespace

std::int16_t scaledSample(float x) {
   float v = 3.0f * x;
   // NaN passes both clamps, since its comparisons are false, and converting it to an integer is
   // undefined.
   if (std::isnan(v)) return 0;
   if (v > 32767.0f) v = 32767.0f;
   if (v < -32767.0f) v = -32767.0f;
   // For x = -0.5, 3x is -1.5, the floor -2, and -1.5 truncates to -1. The lower clamp therefore
   // comes out as -32766.
   const double rounded = static_cast<double>(std::floor(v)) + 0.5;
   return static_cast<std::int16_t>(rounded);
}

std::int16_t rawSample(float x) {
   if (std::isnan(x)) return 0;
   if (x >= 32767.0f) return 32767;
   if (x <= -32768.0f) return -32768;
   return static_cast<std::int16_t>(x);
}

void appendDecimated(std::span<const float> frame, int &phase, std::string &bytes) {
   std::size_t k = static_cast<std::size_t>(phase);
   for (; k < frame.size(); k += decimation) appendSample(bytes, scaledSample(frame[k]));
   // 1024 values from phase 0 leave k at 1026, so the next frame starts at 2. A frame shorter than
   // phase only lowers it.
   phase = static_cast<int>(k - frame.size());
}

std::uint64_t decimatedCount(std::uint64_t total, int phase) {
   const auto p = static_cast<std::uint64_t>(phase);
   // Rounds up: 1024 values from phase 2 give 1024 / 3 = 341. The test keeps the unsigned
   // subtraction from wrapping.
   return total > p ? (total - p + decimation - 1) / decimation : 0;
}

void appendRaw(std::span<const float> frame, std::string &bytes) {
   for (float x : frame) appendSample(bytes, rawSample(x));
}

std::array<char, headerSize> header(std::uint64_t dataBytes) {
   if (dataBytes > maxDataBytes)
      throw new GeneralException("a recording of " + std::to_string(dataBytes / 2) +
                                     " samples is too long for a WAV file",
                                 __FILE__, __LINE__);
   std::string h;
   h.reserve(headerSize);
   h += "RIFF";
   // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36.
   appendLittleEndian(h, 36 + dataBytes, 4);
   h += "WAVEfmt ";
   appendLittleEndian(h, 16, 4);  // format chunk size
   appendLittleEndian(h, 1, 2);   // PCM
   appendLittleEndian(h, 1, 2);   // mono
   appendLittleEndian(h, sampleRate, 4);
   appendLittleEndian(h, sampleRate * 2, 4);  // bytes per second
   appendLittleEndian(h, 2, 2);               // bytes per sample
   appendLittleEndian(h, 16, 2);              // bits per sample
   h += "data";
   appendLittleEndian(h, dataBytes, 4);
   std::array<char, headerSize> out{};
   std::copy(h.begin(), h.end(), out.begin());
   return out;
}

std::string fileName(const std::string &base, int id) { return base + std::to_string(id) + ".wav"; }

}  // namespace NV::wav
