#ifndef NV_DSP_WAV_H
#define NV_DSP_WAV_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace NV::dsp {

// The fields of a RIFF WAVE header, and where its samples lie in the file.
struct WavHeader {
   std::int32_t fmtChunkSize = 0;
   std::int16_t formatType = 0;
   std::int16_t numChannels = 0;
   std::int32_t sampleRate = 0;
   std::int32_t bytesPerSecond = 0;
   std::int16_t blockAlign = 0;
   std::int16_t bitsPerSample = 0;
   std::int16_t extraFormatBytesSize = 0;  // when the format chunk has the field
   std::size_t dataOffset = 0;             // of the first sample byte in the file
   std::size_t dataLength = 0;             // sample bytes present in the file
};

struct WavParse {
   bool ok = false;
   WavHeader header;
   // The diagnostic lines of the parse, in order, for standard error.
   std::vector<std::string> log;
};

// Parses a whole WAV file held in memory. PCM only, and at least 8 bits per
// sample. The format chunk must come first; other chunks up to "data" are
// skipped to their real ends, pad byte included. Sizes are taken as the
// unsigned values RIFF defines and never reach past the bytes present: a data
// chunk cut short yields the bytes that are there. Nothing is thrown for a bad
// file: ok is false and the log says why.
WavParse parseWav(std::span<const std::uint8_t> file);

// Whether the first bytes of a file are a RIFF WAVE header's ("RIFF", a size,
// "WAVE"); fewer than kWavLeadBytes never are.
constexpr std::size_t kWavLeadBytes = 12;
bool startsLikeWav(std::span<const std::uint8_t> lead);

// Reads destination.size() bytes from data played as an endless loop,
// starting at position, which it advances (position <= data.size()).
enum class LoopRead {
   Read,      // the bytes were there
   Wrapped,   // the read ran past the end and went on from the start
   TooLarge,  // more bytes asked than data holds: nothing was read
};
LoopRead readLooped(std::span<const std::uint8_t> data, std::size_t &position,
                    std::span<std::uint8_t> destination);

}  // namespace NV::dsp

#endif
