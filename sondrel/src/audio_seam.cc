/*
 * Decides at each request which backend is made; the unique_ptr takes ownership of what a
 * replacement maker returns, so it must be a new heap object.
 */
#include "audio_backend.h"

namespace NV {

namespace {
AudioBackendMaker replacement = nullptr;
}

std::unique_ptr<AudioBackend> newAudioBackend() {
   if (replacement) return std::unique_ptr<AudioBackend>(replacement());
   return rtAudioBackend();
}

extern "C" void sondrelReplaceAudioBackend(AudioBackendMaker make) { replacement = make; }

}  // namespace NV
