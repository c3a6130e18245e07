#include <fcntl.h>

#include "Stream.h"
#include "audio_node.h"
#include "fd_streambuf.h"

namespace NV {

// Opens the sound device (or, with DUMMY, a plain file standing in for one)
// at the path DEVICE and offers it as a two-way stream, the same one at every
// frame. MODE "R" opens it for reading, "RW" for both, anything else for
// writing. The device is not configured: RATE and STEREO are read only.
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
      // Not inherited by programs the process starts.
      flags |= O_CLOEXEC;
      int fd;
      if (dummy) {
         fd = ::open(device.c_str(), flags, 0644);
         rt_assert(fd >= 0, "Can't open sound file\n", __FILE__, __LINE__);
      } else {
         fd = ::open(device.c_str(), flags);
         rt_assert(fd >= 0, "Can't open sound device\n", __FILE__, __LINE__);
      }
      stream = ObjectRef(new IOStream(new fd_iostream(fd, true), true));
   }
};

static int dummy_initializer_forSound =
    Node::addFactory("Sound", new NodeFactory<Sound>("Sound")) + Node::addXPM("Sound", nullptr);

}  // namespace NV
