#ifndef NV_FD_STREAMBUF_H
#define NV_FD_STREAMBUF_H

#include <istream>
#include <streambuf>

namespace NV {

// A buffered stream buffer over a POSIX file descriptor. End of input shows as
// the stream's eofbit; a failed read or write sets its badbit. Pending output
// is written before any read or seek, so one descriptor can be read and written
// in turn. When it owns the descriptor, the buffer closes it when destroyed.
class fd_streambuf : public std::streambuf {
 public:
   fd_streambuf(int fd, bool owner);
   ~fd_streambuf() override;
   fd_streambuf(const fd_streambuf &) = delete;
   fd_streambuf &operator=(const fd_streambuf &) = delete;

   int fd() const { return desc; }

 protected:
   int_type underflow() override;
   int_type overflow(int_type c) override;
   int sync() override;
   pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
   pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

 private:
   static constexpr int bufferSize = 8192;
   // Characters kept before the read area so that a putback after a refill works.
   static constexpr int putbackSize = 8;

   int desc;
   bool owner;
   char inBuffer[putbackSize + bufferSize];
   char outBuffer[bufferSize];

   bool flushOutput();
   void emptyReadArea();
};

// A standard two-way stream over a POSIX file descriptor.
class fd_iostream : public std::iostream {
   fd_streambuf buffer;

 public:
   fd_iostream(int fd, bool owner) : std::iostream(nullptr), buffer(fd, owner) {
      rdbuf(&buffer);
      clear();
   }
};

}  // namespace NV

#endif
