#ifndef NV_AUDIO_BACKEND_H
#define NV_AUDIO_BACKEND_H

// What the capture and device-listing nodes need of a sound system: RtAudio
// when they run, a fake when the tests drive them without a sound card.
// Failures of the sound system arrive as GeneralExceptions carrying its
// message, never as its own exception type.

#include <RtAudio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace NV {

struct InputStreamRequest {
   unsigned device;
   unsigned channels;
   unsigned firstChannel;
   unsigned sampleRate;
   unsigned bufferFrames;  // asked for; the device may grant another size
};

// Runs on the sound system's thread with frames x channels interleaved
// samples; overflow is set when the device reported an over- or underflow.
using InputBlockHandler = std::function<void(const std::int16_t *samples, unsigned frames, bool overflow)>;

class AudioBackend {
 public:
   // Destroying a backend stops and closes its stream.
   virtual ~AudioBackend() = default;

   virtual std::vector<RtAudio::Api> compiledApis() = 0;
   virtual RtAudio::Api currentApi() = 0;
   virtual unsigned deviceCount() = 0;
   virtual RtAudio::DeviceInfo deviceInfo(unsigned device) = 0;
   // Opens an input stream of 16-bit samples and answers the buffer size the
   // device granted, in frames.
   virtual unsigned openInput(const InputStreamRequest &request, InputBlockHandler handler) = 0;
   virtual void start() = 0;
};

// RtAudio on the platform's default API.
std::unique_ptr<AudioBackend> rtAudioBackend();

// The backend the nodes use: RtAudio, unless a test has put a maker of its
// own in place through the plug-in's C entry point below (looked up with
// dlsym, so that the plug-in's copy is the one replaced; nullptr puts RtAudio
// back).
std::unique_ptr<AudioBackend> newAudioBackend();
using AudioBackendMaker = AudioBackend *(*)();
extern "C" void sondrelReplaceAudioBackend(AudioBackendMaker make);

}  // namespace NV

#endif
