#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Stream.h"
#include "audio_node.h"
#include "dsp_wav.h"
#include "fd_streambuf.h"
#include "standard_streams.h"

namespace NV {

namespace {

// Whether the open file fd starts with a WAV header; the read leaves the
// file's position alone.
bool holdsWav(int fd) {
   std::uint8_t lead[dsp::kWavLeadBytes];
   const ssize_t n = ::pread(fd, lead, sizeof lead, 0);
   return n > 0 && dsp::startsLikeWav(std::span(lead, static_cast<std::size_t>(n)));
}

}  // namespace

// Opens the sound device (or, with DUMMY, a plain file standing in for one)
// at the path DEVICE and offers it as a two-way stream, the same one at every
// frame. MODE "R" opens it for reading, "RW" for both, anything else for
// writing; /dev/stdout and /dev/stderr for writing are the runner's own
// streams. The device is not configured: RATE and STEREO are read only.
class Sound : public StreamSource {
 public:
   using StreamSource::StreamSource;

   void initialize() override {
      Node::initialize();
      const std::string device = object_cast<String>(parameters.get("DEVICE"));
      if (parameters.exist("RATE")) dereference_cast<int>(parameters.get("RATE"));
      if (parameters.exist("STEREO")) dereference_cast<int>(parameters.get("STEREO"));
      const bool dummy = parameters.exist("DUMMY");
      int flags = O_WRONLY;
      if (dummy) flags |= O_CREAT;
      if (parameters.exist("MODE")) {
         const std::string mode = object_cast<String>(parameters.get("MODE"));
         if (mode == "R")
            flags = O_RDONLY;
         else if (mode == "RW")
            flags = O_RDWR;
      }
      // Written frames keep their place among the runner's own output.
      if ((flags & O_ACCMODE) == O_WRONLY)
         if (std::ostream *standard = standardStreamNamed(device)) {
            stream = ObjectRef(new OStream(standard, false));
            return;
         }
      // Not inherited by programs the process starts.
      flags |= O_CLOEXEC;
      const int fd = dummy ? ::open(device.c_str(), flags, 0644) : ::open(device.c_str(), flags);
      if (fd < 0)
         refuseFor(*this, std::string(dummy ? "Can't open sound file\n" : "Can't open sound device\n") + device +
                              ": " + std::strerror(errno));
      // Its header would be read as samples and shift every channel after it.
      if (dummy && (flags & O_ACCMODE) != O_WRONLY && holdsWav(fd)) {
         ::close(fd);
         refuseFor(*this, device + " is a WAV file, not raw samples: read it with WavInputSound, or convert it with "
                                   "sox " + device + " -t raw out.raw");
      }
      stream = ObjectRef(new IOStream(new fd_iostream(fd, true), true));
   }
};

static int dummy_initializer_forSound =
    Node::addFactory("Sound", new NodeFactory<Sound>("Sound")) + Node::addXPM("Sound", nullptr);

}  // namespace NV
