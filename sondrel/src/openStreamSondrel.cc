#include <algorithm>
#include <iostream>
#include <memory>
#include <string>

#include "BufferedNode.h"
#include "NodeFactory.h"
#include "audio_backend.h"
#include "audio_devices.h"
#include "capture_queue.h"
#include "node_refusal.h"

namespace NV {

// Captures a multi-channel input stream from a sound device and gives it as
// overlapping frames of interleaved samples, on the 16-bit integer scale.
// The stream runs from construction, so blocks queue before the first frame
// is asked for.
class openStreamSondrel : public BufferedNode {
   // Values per frame: frames size every allocation of the node.
   static constexpr int maxLength = 1 << 22;
   // Seconds of sound that may wait for a slow document before new blocks
   // are dropped.
   static constexpr long long queuedSeconds = 4;

   int outputID;
   int sampleRate, length, advance, nbChannels, firstChannel;
   std::string device;
   // Declared before the backend, so that the stream is closed before the
   // queue its callback fills goes.
   std::unique_ptr<CaptureQueue> queue;
   std::unique_ptr<AudioBackend> audio;

   void checkParameters() {
      // Frames are cut in steps of ADVANCE values of NCHANNELS each: neither
      // can be empty.
      if (advance <= 0) refuseFor(*this, "Error : ADVANCE must be above 0");
      if (nbChannels < 1) refuseFor(*this, "Error : NCHANNELS must be at least 1");
      if (length > maxLength) refuseFor(*this, "Error : LENGTH must be at most " + std::to_string(maxLength));
   }

   void checkFraming() {
      if (advance > length) refuseFor(*this, "Error : ADVANCE must be inferior to LENGTH");
      if (length % advance != 0) refuseFor(*this, "Error : LENGTH % ADVANCE must be equal to zero");
      if (advance % nbChannels != 0) refuseFor(*this, "Error : ADVANCE % NCHANNELS must be equal to zero");
   }

   void open(unsigned chosen) {
      const long long rate = std::max(sampleRate, 0);
      queue = std::make_unique<CaptureQueue>(length, advance,
                                             std::max<long long>(2LL * length, queuedSeconds * rate * nbChannels));
      const InputStreamRequest request{chosen, static_cast<unsigned>(nbChannels), static_cast<unsigned>(firstChannel),
                                       static_cast<unsigned>(sampleRate),
                                       static_cast<unsigned>(advance / nbChannels)};
      CaptureQueue *q = queue.get();
      const unsigned channels = request.channels;
      asNodeFailure(*this, [&] {
         audio->openInput(request, [q, channels](const std::int16_t *samples, unsigned frames, bool overflow) {
            if (overflow) std::cout << "Stream over/underflow detected." << std::endl;
            q->push({samples, static_cast<std::size_t>(frames) * channels});
         });
      });
      std::cout << "openStreamSondrel -> openStreamSondrel -> OK" << std::endl;
      asNodeFailure(*this, [&] { audio->start(); });
      std::cout << "openStreamSondrel -> startStream -> OK" << std::endl;
   }

 public:
   openStreamSondrel(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      outputID = addOutput("OUTPUT");
      device = object_cast<String>(params.get("DEVICE"));
      sampleRate = dereference_cast<int>(params.get("SAMPLERATE"));
      length = dereference_cast<int>(params.get("LENGTH"));
      advance = dereference_cast<int>(params.get("ADVANCE"));
      nbChannels = dereference_cast<int>(params.get("NCHANNELS"));
      firstChannel = dereference_cast<int>(params.get("FIRSTCHANNEL"));
      checkParameters();

      audio = asNodeFailure(*this, [] { return newAudioBackend(); });
      const unsigned count = asNodeFailure(*this, [&] { return audio->deviceCount(); });
      if (count == 0) refuseFor(*this, "No audio devices found");
      const std::optional<unsigned> chosen = asNodeFailure(
          *this, [&] { return chooseInputDevice(std::cout, *audio, count, device, static_cast<unsigned>(nbChannels)); });
      if (!chosen) refuseFor(*this, "device: " + device + "not found");
      checkFraming();
      open(*chosen);
      // Each frame continues the one before.
      inOrder = true;
   }

   void calculate(int, int count, Buffer &out) override {
      out[count] = queue->next();
      if (const std::size_t dropped = queue->takeDropped())
         std::cerr << "openStreamSondrel: " << dropped
                   << " block(s) of sound dropped: the document runs slower than the device" << std::endl;
   }

   void reset() override {
      queue->restart();
      BufferedNode::reset();
   }
};

static int dummy_initializer_foropenStreamSondrel =
    Node::addFactory("openStreamSondrel", new NodeFactory<openStreamSondrel>("openStreamSondrel")) +
    Node::addXPM("openStreamSondrel", nullptr);

}  // namespace NV
