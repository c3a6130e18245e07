/*
 * Turns the bytes of a WAV file into header fields and the place of the samples, and serves looped
 * reads from sample data. parseWav hands the file to a WavParser, whose Cursor moves forward
 * through tags, fields and skipped chunks. The outcome and its log lines gather in one WavParse,
 * which starts as not ok and is marked ok after the data chunk has been located. readLooped is
 * independent of the parser and keeps its state in the caller's position.
 */
#include "dsp_wav.h"

#include <algorithm>
#include <cstring>

#include "dsp_check.h"

namespace NV::dsp {

namespace {

// Little-endian fields read in file order; a read past the end yields what
// is there and leaves the cursor at the end.
class Cursor {
   std::span<const std::uint8_t> file;
   // Stays at or below file.size(), which keeps the unsigned subtraction in remaining() from
   // wrapping.
   std::size_t at = 0;

 public:
   explicit Cursor(std::span<const std::uint8_t> f) : file(f) {}
   std::size_t position() const { return at; }
   std::size_t remaining() const { return file.size() - at; }

   // Returns fewer than 4 characters at the end of the file, which the callers see as a mismatch
   // or a short id.
   std::string tag() {
      const std::size_t n = std::min<std::size_t>(4, remaining());
      std::string t(reinterpret_cast<const char *>(file.data() + at), n);
      at += n;
      return t;
   }
   // False when fewer than `bytes` remain.
   bool unsignedField(int bytes, std::uint32_t &value) {
      // Moving to the end on failure makes the reads that follow fail too, so a caller may check
      // later than the failing read.
      if (remaining() < std::size_t(bytes)) {
         at = file.size();
         return false;
      }
      value = 0;
      // The first byte is the lowest: 0x10 0x00 reads as 16, and 0x44 0xAC as 0xAC44 = 44100.
      for (int i = 0; i < bytes; ++i) value |= std::uint32_t(file[at + i]) << (8 * i);
      at += bytes;
      return true;
   }
   // Reads sizeof(T) bytes, so T can be at most 4 bytes wide. The value is converted modulo its
   // width, so 0xFFFF becomes -1 in a 16-bit signed field. On failure value keeps what it held.
   template <class T>
   bool field(T &value) {
      std::uint32_t v;
      if (!unsignedField(sizeof(T), v)) return false;
      value = static_cast<T>(v);
      return true;
   }
   // Skips up to n bytes; false when the file ends first.
   bool skip(std::uint64_t n) {
      // Compared in 64 bits before anything is added to the cursor, so a huge n cannot wrap it.
      if (n > remaining()) {
         at = file.size();
         return false;
      }
      at += static_cast<std::size_t>(n);
      return true;
   }
};

// The walk of one file; fail() records the reason and returns the result.
class WavParser {
   Cursor in;
   WavParse result;

   void say(std::string line) { result.log.push_back(std::move(line)); }
   // Moves result out, so the parser must not be used after this returns.
   WavParse fail(std::string line) {
      say(std::move(line));
      result.ok = false;
      return std::move(result);
   }
   // Logs the message with the tag actually found. The caller can return result as it stands,
   // since ok is still false.
   bool expectTag(const char *wanted, const char *message) {
      const std::string t = in.tag();
      if (t == wanted) return true;
      say(std::string(message) + t);
      return false;
   }

 public:
   explicit WavParser(std::span<const std::uint8_t> file) : in(file) {}

   // Good for one call per parser, because result is moved out on every return.
   WavParse run() {
      WavHeader &h = result.header;
      if (!expectTag("RIFF", "WavInputSound : failed read RIFF chunk :  "))
         return std::move(result);
      in.skip(4);  // the RIFF size says nothing the walk needs
      if (!expectTag("WAVE", "WavInputSound : failed read WAVE type :  ")) return std::move(result);
      if (!expectTag("fmt ", "WavInputSound : failed read FMT chunk :  ")) return std::move(result);

      // If the size itself is cut off, this stays 0 and the check against 16 refuses the file.
      std::uint32_t fmtSize = 0;
      in.field(fmtSize);
      // Kept so that the end of the chunk can be worked out from its start, however many fields
      // are read in between.
      const std::size_t fmtStart = in.position();
      h.fmtChunkSize = static_cast<std::int32_t>(fmtSize);
      const std::string fmtBytes =
          "WavInputSound : format chunk of " + std::to_string(fmtSize) + " bytes ";
      // The six fields below take 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes. With this check and the next
      // one passed their reads cannot run short, so their results are not tested.
      if (fmtSize < 16) return fail(fmtBytes + "is shorter than 16");
      if (fmtSize > in.remaining()) return fail(fmtBytes + "runs past the end of the file");
      in.field(h.formatType);
      in.field(h.numChannels);
      in.field(h.sampleRate);
      in.field(h.bytesPerSecond);
      in.field(h.blockAlign);
      in.field(h.bitsPerSample);
      // The extra size field occupies bytes 16 and 17, so a chunk of 17 bytes does not hold it
      // whole.
      if (fmtSize >= 18) {
         in.field(h.extraFormatBytesSize);
         say("WARNING : extra format bytes not yet handled... extraFormatBytesSize=" +
             std::to_string(h.extraFormatBytesSize));
      }
      // The format chunk ends where its size says, whatever its extra field claims.
      in.skip(fmtStart + fmtSize + (fmtSize & 1) - in.position());

      say("fmtChunkSize = " + std::to_string(h.fmtChunkSize));
      say("formatType = " + std::to_string(h.formatType));
      say("numChannels = " + std::to_string(h.numChannels));
      say("sampleRate = " + std::to_string(h.sampleRate));
      say("bytesPerSecond = " + std::to_string(h.bytesPerSecond));
      say("bitsPerSample = " + std::to_string(h.bitsPerSample));
      if (h.formatType != 1)
         return fail("WavInputSound : formatType is not supported... Only PCM is. ");
      // Also keeps the divisor bitsPerSample / 8 in the last log line at 1 or more.
      if (h.bitsPerSample < 8)
         return fail("WavInputSound : bitsPerSample below 8 is not supported : " +
                     std::to_string(h.bitsPerSample));

      std::string id = in.tag();
      std::uint32_t size = 0;
      // A pass either consumes at least 8 bytes, an id and a size, or fails, so the walk ends on
      // any file.
      while (id != "data") {
         if (id.size() < 4) return fail("WavInputSound : failed read data chunk :  " + id);
         say("WavInputSound : passing chunk : " + id);
         // Chunks are padded to even length: a size of 5 skips 6 bytes. The sum is made in 64 bits
         // because the largest 32-bit size is odd and adding its pad byte would wrap to 0.
         if (!in.field(size) || !in.skip(std::uint64_t(size) + (size & 1)))
            return fail("WavInputSound : failed read data chunk :  " + id);
         id = in.tag();
      }
      if (!in.field(size)) return fail("WavInputSound : failed read data chunk :  " + id);
      h.dataOffset = in.position();
      // A size beyond the end of the file is cut to the bytes present, so dataOffset + dataLength
      // stays inside the file.
      h.dataLength = std::min<std::size_t>(size, in.remaining());
      if (h.dataLength < size)
         say("WavInputSound : data chunk cut short, " + std::to_string(h.dataLength) + " of " +
             std::to_string(size) + " bytes present");
      say("Frame length (in bytes) = " + std::to_string(h.dataLength));
      say("Frame length (in samples) = " + std::to_string(h.dataLength / (h.bitsPerSample / 8)));
      result.ok = true;
      return std::move(result);
   }
};

}  // namespace

bool startsLikeWav(std::span<const std::uint8_t> lead) {
   // The length test comes first, so neither comparison reads past lead. Bytes 4 to 7, the size,
   // are not looked at.
   return lead.size() >= kWavLeadBytes && std::memcmp(lead.data(), "RIFF", 4) == 0 &&
          std::memcmp(lead.data() + 8, "WAVE", 4) == 0;
}

WavParse parseWav(std::span<const std::uint8_t> file) {
   return WavParser(file).run();
}

LoopRead readLooped(std::span<const std::uint8_t> data, std::size_t &position,
                    std::span<std::uint8_t> destination) {
   require(position <= data.size(), "looped read from beyond the data");
   const std::size_t n = destination.size();
   // An exact fit counts as Read and leaves position at data.size(); the next non-empty read then
   // copies a tail of 0 bytes and reports Wrapped.
   if (data.size() - position >= n) {
      std::copy_n(data.begin() + position, n, destination.begin());
      position += n;
      return LoopRead::Read;
   }
   // At most one wrap is made, so a larger request is refused with position and destination
   // untouched.
   if (data.size() < n) return LoopRead::TooLarge;
   // With 10 bytes of data, position 8 and 5 bytes asked, 2 come from the end and 3 from the
   // start, and position becomes 3.
   const std::size_t tail = data.size() - position;
   std::copy_n(data.begin() + position, tail, destination.begin());
   std::copy_n(data.begin(), n - tail, destination.begin() + tail);
   position = n - tail;
   return LoopRead::Wrapped;
}

}  // namespace NV::dsp
