/*
 * Captures 16-bit audio through RtAudio and passes each block to the handler given when the stream
 * was opened. openInput stores the handler and registers a callback with this object as its user
 * pointer; start then sets the blocks flowing. Errors from opening, starting and device queries
 * leave as GeneralException pointers, to be caught as pointers.
 */
#include <string>

#include "BaseException.h"
#include "audio_backend.h"

namespace NV {

namespace {

// RtAudio's errors become the system's own, so that a failing sound system
// is reported like any other refusal instead of ending the process.
template <class F>
decltype(auto) converted(F &&f) {
   try {
      return f();
   } catch (const RtAudioError &e) {
      throw new GeneralException(e.getMessage(), __FILE__, __LINE__);
   }
}

class RtAudioBackend : public AudioBackend {
   RtAudio audio;
   InputBlockHandler handler;

   static int inOpenStream(void *, void *input, unsigned frames, double, RtAudioStreamStatus status, void *user) {
      auto *self = static_cast<RtAudioBackend *>(user);
      // A nonzero status means RtAudio reported lost or late data; the handler gets that as a flag
      // with the block.
      self->handler(static_cast<const std::int16_t *>(input), frames, status != 0);
      return 0;
   }

 public:
   // Closes the stream while handler still exists: members are destroyed in reverse order, so
   // handler would go before audio. An exception must not leave a destructor, hence the catch.
   ~RtAudioBackend() override {
      try {
         if (audio.isStreamRunning()) audio.stopStream();
         if (audio.isStreamOpen()) audio.closeStream();
      } catch (const RtAudioError &) {
         // The stream is going away either way.
      }
   }

   std::vector<RtAudio::Api> compiledApis() override {
      std::vector<RtAudio::Api> apis;
      RtAudio::getCompiledApi(apis);
      return apis;
   }
   RtAudio::Api currentApi() override { return audio.getCurrentApi(); }
   unsigned deviceCount() override {
      return converted([&] { return audio.getDeviceCount(); });
   }
   RtAudio::DeviceInfo deviceInfo(unsigned device) override {
      return converted([&] { return audio.getDeviceInfo(device); });
   }
   unsigned openInput(const InputStreamRequest &request, InputBlockHandler h) override {
      // Set before the stream opens, so the callback has its target from the first block.
      handler = std::move(h);
      RtAudio::StreamParameters input;
      input.deviceId = request.device;
      input.nChannels = request.channels;
      input.firstChannel = request.firstChannel;
      // RtAudio may replace this with the block size it really uses, so callers must go by the
      // returned value.
      unsigned frames = request.bufferFrames;
      converted([&] {
         audio.openStream(nullptr, &input, RTAUDIO_SINT16, request.sampleRate, &frames, &inOpenStream, this);
      });
      return frames;
   }
   void start() override {
      converted([&] { audio.startStream(); });
   }
};

}  // namespace

std::unique_ptr<AudioBackend> rtAudioBackend() {
   return converted([] { return std::make_unique<RtAudioBackend>(); });
}

}  // namespace NV
