#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "FrameWriter.h"

namespace NV {

// Writes frames to the file descriptor on FD as raw 16-bit samples in the
// machine's byte order.
class FDSaveFrame : public FrameWriter {
 public:
   FDSaveFrame(std::string nodeName, const ParameterSet &params)
       : FrameWriter(std::move(nodeName), params, "FD") {}

 protected:
   // Partial writes are completed and interrupted ones retried.
   void writeBytes(const ObjectRef &destination, std::span<const std::uint8_t> bytes) override {
      const int fd = dereference_cast<int>(destination);
      std::size_t done = 0;
      while (done < bytes.size()) {
         const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
         if (n < 0 && errno == EINTR) continue;
         if (n < 0)
            refuseFor(*this, std::string("Cannot write to the file descriptor: ") + std::strerror(errno));
         if (n <= 0) refuseFor(*this, "Cannot write to the file descriptor: nothing was written");
         done += static_cast<std::size_t>(n);
      }
   }
};

static int dummy_initializer_forFDSaveFrame =
    Node::addFactory("FDSaveFrame", new NodeFactory<FDSaveFrame>("FDSaveFrame")) +
    Node::addXPM("FDSaveFrame", nullptr);

}  // namespace NV
