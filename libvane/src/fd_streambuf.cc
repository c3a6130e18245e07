#include "fd_streambuf.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ios>
#include <system_error>

namespace NV {

namespace {

// One read, retried when a signal interrupts it: a pipe that holds fewer bytes
// than asked for answers what it has.
ssize_t readOnce(int fd, char *p, std::size_t n) {
   ssize_t got;
   do got = ::read(fd, p, n);
   while (got < 0 && errno == EINTR);
   return got;
}

// Writes all n bytes, completing partial writes and retrying interrupted ones.
bool writeAll(int fd, const char *p, std::size_t n) {
   while (n > 0) {
      ssize_t done = ::write(fd, p, n);
      if (done < 0) {
         if (errno == EINTR) continue;
         return false;
      }
      p += done;
      n -= static_cast<std::size_t>(done);
   }
   return true;
}

}  // namespace

fd_streambuf::fd_streambuf(int fd, bool _owner) : desc(fd), owner(_owner) {
   emptyReadArea();
   setp(outBuffer, outBuffer + bufferSize);
}

fd_streambuf::~fd_streambuf() {
   flushOutput();
   if (owner) ::close(desc);
}

void fd_streambuf::emptyReadArea() {
   char *start = inBuffer + putbackSize;
   setg(start, start, start);
}

bool fd_streambuf::flushOutput() {
   std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
   if (pending == 0) return true;
   // On a seekable descriptor, input read ahead moved the file position past
   // where the caller is: step back so the output lands there.
   if (gptr() < egptr() && ::lseek(desc, gptr() - egptr(), SEEK_CUR) >= 0) emptyReadArea();
   bool written = writeAll(desc, pbase(), pending);
   setp(outBuffer, outBuffer + bufferSize);
   return written;
}

fd_streambuf::int_type fd_streambuf::underflow() {
   if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
   // A failure thrown from here is caught by the stream, which sets its badbit.
   if (!flushOutput())
      throw std::ios_base::failure("fd_streambuf: write failed", std::error_code(errno, std::generic_category()));
   std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(gptr() - eback()), putbackSize);
   char *start = inBuffer + putbackSize;
   std::memmove(start - keep, gptr() - keep, keep);
   ssize_t got = readOnce(desc, start, bufferSize);
   if (got < 0)
      throw std::ios_base::failure("fd_streambuf: read failed", std::error_code(errno, std::generic_category()));
   setg(start - keep, start, start + got);
   return got == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

fd_streambuf::int_type fd_streambuf::overflow(int_type c) {
   if (!flushOutput()) return traits_type::eof();
   if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
   }
   return traits_type::not_eof(c);
}

int fd_streambuf::sync() { return flushOutput() ? 0 : -1; }

fd_streambuf::pos_type fd_streambuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                             std::ios_base::openmode) {
   if (!flushOutput()) return pos_type(off_type(-1));
   int whence = SEEK_SET;
   if (dir == std::ios_base::cur) {
      whence = SEEK_CUR;
      off -= egptr() - gptr();  // the caller stands before the input read ahead
   } else if (dir == std::ios_base::end) {
      whence = SEEK_END;
   }
   off_t pos = ::lseek(desc, off, whence);
   if (pos < 0) return pos_type(off_type(-1));
   emptyReadArea();
   return pos_type(pos);
}

fd_streambuf::pos_type fd_streambuf::seekpos(pos_type pos, std::ios_base::openmode which) {
   return seekoff(off_type(pos), std::ios_base::beg, which);
}

}  // namespace NV
