#ifndef NV_TEST_FAKE_AUDIO_H
#define NV_TEST_FAKE_AUDIO_H

// A sound system without a sound card: the test sets its devices and what
// it grants, and delivers blocks to the streams the nodes open, from its own
// thread or another. Shared by the kernel and the node tests.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BaseException.h"
#include "audio_backend.h"

namespace NV::test {

inline RtAudio::DeviceInfo fakeDevice(const std::string &name, unsigned inputs, bool probed = true) {
   RtAudio::DeviceInfo d;
   d.probed = probed;
   d.name = name;
   d.inputChannels = inputs;
   d.nativeFormats = RTAUDIO_SINT16 | RTAUDIO_FLOAT32;
   d.sampleRates = {16000, 48000};
   return d;
}

// One stream a backend opened.
struct FakeStream {
   InputStreamRequest request;
   unsigned granted;
   InputBlockHandler handler;
   bool running = false;
   bool open = true;

   // Hands the stream's handler a block of interleaved samples, as the
   // device would.
   void deliver(const std::vector<std::int16_t> &samples, bool overflow = false) const {
      handler(samples.data(), static_cast<unsigned>(samples.size() / request.channels), overflow);
   }
};

struct FakeSoundSystem {
   std::vector<RtAudio::Api> apis{RtAudio::UNIX_JACK, RtAudio::LINUX_PULSE, RtAudio::LINUX_ALSA};
   RtAudio::Api current = RtAudio::LINUX_ALSA;
   std::vector<RtAudio::DeviceInfo> devices{fakeDevice("Fake array", 8)};
   unsigned grantedFrames = 0;  // 0 grants the size asked for
   std::string openFailure;    // refuses to open with this message when set
   std::vector<std::shared_ptr<FakeStream>> streams;
};

class FakeAudio : public AudioBackend {
   FakeSoundSystem &sound;
   std::shared_ptr<FakeStream> stream;

 public:
   explicit FakeAudio(FakeSoundSystem &s) : sound(s) {}
   ~FakeAudio() override {
      if (stream) stream->running = stream->open = false;
   }
   std::vector<RtAudio::Api> compiledApis() override { return sound.apis; }
   RtAudio::Api currentApi() override { return sound.current; }
   unsigned deviceCount() override { return static_cast<unsigned>(sound.devices.size()); }
   RtAudio::DeviceInfo deviceInfo(unsigned device) override { return sound.devices.at(device); }
   unsigned openInput(const InputStreamRequest &request, InputBlockHandler handler) override {
      if (!sound.openFailure.empty()) throw new GeneralException(sound.openFailure, __FILE__, __LINE__);
      const unsigned granted = sound.grantedFrames ? sound.grantedFrames : request.bufferFrames;
      stream = std::make_shared<FakeStream>(FakeStream{request, granted, std::move(handler)});
      sound.streams.push_back(stream);
      return granted;
   }
   void start() override { stream->running = true; }
};

// Interleaved samples counting up from first, wrapping within 16 bits.
inline std::vector<std::int16_t> countingSamples(std::size_t n, int first = 0) {
   std::vector<std::int16_t> s(n);
   for (std::size_t k = 0; k < n; k++) s[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(first + static_cast<int>(k)));
   return s;
}

}  // namespace NV::test

#endif
