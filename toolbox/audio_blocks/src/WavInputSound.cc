#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <span>
#include <streambuf>
#include <string>
#include <vector>

#include "Stream.h"
#include "audio_node.h"
#include "dsp_wav.h"

using NV::Node;
using NV::ObjectRef;

// Serves the samples of a RIFF WAVE file's data chunk, held in memory, as an
// endless loop: a read that runs past the last byte goes on from the first.
// Only a read larger than the whole data, or any read after a failed parse,
// answers nothing (the end of the stream).
class WavStreambuf : public std::streambuf {
   std::string fileName;
   std::vector<std::uint8_t> samples;
   std::size_t position = 0;
   bool initialized = false;
   std::string failure;  // why the parse failed

 public:
   explicit WavStreambuf(std::string _fileName) : fileName(std::move(_fileName)) {
      std::cerr << "Initialising WAV" << std::endl;
      if (readWavHeader())
         std::cerr << "WavStreambuf : Initialization succeeded !" << std::endl;
      else
         std::cerr << "WavStreambuf : Initialization failed !" << std::endl;
   }

   // Reads the whole file, which bounds every size the header claims.
   bool readWavHeader() {
      std::ifstream file(fileName, std::ios::binary);
      // The reason is not printed here: the node's refusal carries it.
      if (!file) {
         failure = "WavInputSound : failed open file :  " + fileName + ": " + std::strerror(errno);
         return false;
      }
      // In blocks: byte by byte, reading took about 1.5 % of a long analysis.
      std::vector<std::uint8_t> bytes;
      char block[1 << 16];
      while (file.read(block, sizeof block) || file.gcount() > 0)
         bytes.insert(bytes.end(), block, block + file.gcount());
      const NV::dsp::WavParse wav = NV::dsp::parseWav(bytes);
      // A failed parse's last line is its reason, left to the refusal.
      const std::size_t shown = wav.ok || wav.log.empty() ? wav.log.size() : wav.log.size() - 1;
      for (std::size_t k = 0; k < shown; k++) std::cerr << wav.log[k] << std::endl;
      if (!wav.ok) {
         failure = wav.log.empty() ? "WavInputSound : cannot read " + fileName : wav.log.back();
         return false;
      }
      const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(wav.header.dataOffset);
      samples.assign(first, first + static_cast<std::ptrdiff_t>(wav.header.dataLength));
      position = 0;
      initialized = true;
      return true;
   }

   // Empty once the file was read.
   const std::string &problem() const { return failure; }

 protected:
   std::streamsize xsgetn(char *destination, std::streamsize n) override {
      if (!initialized) {
         std::cerr << "WavStreambuf : WavInputSound isn't initialized...See previous error to know why." << std::endl;
         return 0;
      }
      if (n <= 0) return 0;
      // Every read leaves a trace line: made whole first, it costs standard
      // error (unbuffered) one write instead of one per piece.
      std::cerr << "WavStreambuf : xsgetn ...n=" + std::to_string(n) + " _posData=" + std::to_string(position) + "/" +
                       std::to_string(samples.size()) + "\n";
      const std::span<std::uint8_t> into(reinterpret_cast<std::uint8_t *>(destination), static_cast<std::size_t>(n));
      switch (NV::dsp::readLooped(samples, position, into)) {
         case NV::dsp::LoopRead::Read:
            return n;
         case NV::dsp::LoopRead::Wrapped:
            std::cerr << "WavStreambuf : circle buffer..." << std::endl;
            return n;
         case NV::dsp::LoopRead::TooLarge:
            break;
      }
      std::cerr << "WavStreambuf : Streamsize is bigger than the data... dataLength=" << samples.size()
                << " streamsize=" << n << std::endl;
      return 0;
   }

   // The stream is read in blocks only; everything else ends it.
   int_type underflow() override { return refuse("underflow"); }
   int_type uflow() override { return refuse("uflow"); }
   int_type pbackfail(int_type) override { return refuse("pbackfail"); }
   std::streamsize xsputn(const char *, std::streamsize) override {
      refuse("xsputn");
      return 0;
   }
   int_type overflow(int_type) override { return refuse("overflow"); }

 private:
   static int_type refuse(const char *operation) {
      std::cerr << "Don't call wav_streambuf::" << operation << "()" << std::endl;
      return traits_type::eof();
   }
};

// An input stream over the samples of one WAV file.
class WavIStream : public std::istream {
   WavStreambuf buffer;

 public:
   explicit WavIStream(const std::string &fileName) : std::istream(nullptr), buffer(fileName) {
      rdbuf(&buffer);
      clear();
   }

   const std::string &problem() const { return buffer.problem(); }
};

// Offers the samples of the WAV file FILENAME as an input stream object, the
// same one at every frame; the file is read when the node is initialised. A
// file that cannot be read stops the network there, with the reader's
// reason, rather than giving frames of nothing.
class WavInputSound : public NV::StreamSource {
 public:
   using StreamSource::StreamSource;

   void initialize() override {
      Node::initialize();
      const std::string fileName = NV::object_cast<NV::String>(parameters.get("FILENAME"));
      std::cerr << "WavInputSound : Creating stream " << fileName << std::endl;
      auto *wav = new WavIStream(fileName);
      stream = ObjectRef(new NV::IStream(wav, true));
      std::cerr << "done" << std::endl;
      if (!wav->problem().empty()) refuseFor(*this, wav->problem());
   }
};

static int dummy_initializer_forWavInputSound =
    Node::addFactory("WavInputSound", new NV::NodeFactory<WavInputSound>("WavInputSound")) +
    Node::addXPM("WavInputSound", nullptr);
