#ifndef NV_WAV_CORE_H
#define NV_WAV_CORE_H

// The 16-bit output formats of the toolbox's sinks: separated audio is
// decimated by 3 (48000 Hz in, 16000 Hz out, no filter) and scaled to 16-bit
// samples; the WAV recorders put a 44-byte header in front, the streamer
// sends the samples bare. Raw recording keeps values unscaled.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace NV::wav {

constexpr int decimation = 3;
constexpr std::uint32_t sampleRate = 16000;
constexpr std::size_t headerSize = 44;
// The most sample bytes a header can count: its RIFF size is 36 more.
constexpr std::uint64_t maxDataBytes = 0xFFFFFFFFull - 36;

// A separated-audio value as a 16-bit sample: 3x, clamped to +-32767, then
// floor(3x) + 0.5 truncated towards zero (negative values thus round up by
// one). NaN gives 0.
std::int16_t scaledSample(float x);

// A value already on the 16-bit scale, truncated towards zero and clamped to
// -32768..32767. NaN gives 0.
std::int16_t rawSample(float x);

// Appends to bytes the samples phase, phase + 3, ... of frame, converted with
// scaledSample, as 16-bit little-endian bytes, and moves phase (0, 1 or 2) on
// to where the next frame of the same signal starts. A phase carried across
// frames keeps every third sample of the whole signal: frames of 1024 give
// 342, 341, 341 samples.
void appendDecimated(std::span<const float> frame, int &phase, std::string &bytes);

// How many samples appendDecimated keeps of total samples starting at phase.
std::uint64_t decimatedCount(std::uint64_t total, int phase);

// Appends every value of frame, converted with rawSample, as 16-bit
// little-endian bytes.
void appendRaw(std::span<const float> frame, std::string &bytes);

// The header of a mono 16-bit PCM file at 16000 Hz whose sample data is
// dataBytes long. Longer data than maxDataBytes does not fit a WAV file and is
// refused with a GeneralException.
std::array<char, headerSize> header(std::uint64_t dataBytes);

// The file of a source's recording: base, the id in decimal, ".wav".
std::string fileName(const std::string &base, int id);

}  // namespace NV::wav

#endif
