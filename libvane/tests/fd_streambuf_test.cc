/*
 * Drives fd_iostream over real pipes and a temporary file, checking both the bytes moved and the
 * stream state left behind. The second constructor argument decides who closes the descriptor:
 * true leaves it to the stream, false to the caller. The pipe helper follows the same split, so a
 * descriptor handed to an owning stream must first be taken out of it.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "Stream.h"
#include "fd_streambuf.h"

using namespace NV;

namespace {

// Closes whichever ends it still holds; -1 marks an end that was given away or never opened.
struct Pipe {
   int fds[2] = {-1, -1};
   Pipe() { EXPECT_EQ(pipe(fds), 0); }
   ~Pipe() {
      for (int fd : fds)
         if (fd >= 0) close(fd);
   }
   int readEnd() const { return fds[0]; }
   int writeEnd() const { return fds[1]; }
   // Gives the write end away to an owner.
   int takeWriteEnd() { return std::exchange(fds[1], -1); }
   // Goes through takeWriteEnd so that the destructor does not close the same number again, when
   // it might already name another file.
   void closeWriteEnd() { close(takeWriteEnd()); }
};

std::string patterned(std::size_t n) {
   std::string s(n, '\0');
   // Neighbouring bytes differ, so a lost or doubled byte shows in the comparison. For i = 1, 7919
   // >> 3 is 989, whose low byte is 221.
   for (std::size_t i = 0; i < n; i++) s[i] = static_cast<char>((i * 7919) >> 3);
   return s;
}

}  // namespace

TEST(FdStreambufTest, LargeTransferThroughAPipe) {
   Pipe p;
   const std::string sent = patterned(1 << 20);  // far beyond the pipe's capacity
   // Writing needs a thread of its own: once the pipe is full, a write blocks until the other end
   // reads.
   std::thread writer([&] {
      fd_iostream out(p.takeWriteEnd(), true);
      out.write(sent.data(), 1000);
      out << sent.substr(1000);
      EXPECT_TRUE(out.flush().good());
   });  // the writer's stream closes its end
   fd_iostream in(p.readEnd(), false);
   std::string received(sent.size(), '\0');
   in.read(received.data(), received.size());
   writer.join();
   // Must be read before in.get(), which sets gcount anew.
   EXPECT_EQ(in.gcount(), static_cast<std::streamsize>(sent.size()));
   EXPECT_TRUE(received == sent);
   EXPECT_EQ(in.get(), EOF);
   EXPECT_TRUE(in.eof());
   EXPECT_FALSE(in.bad());
}

TEST(FdStreambufTest, ShortReadFromAnOpenPipeAnswersWhatIsThere) {
   Pipe p;
   // The write end stays open, so a read that insisted on more than these three bytes would block
   // forever.
   ASSERT_EQ(write(p.writeEnd(), "abc", 3), 3);
   fd_iostream in(p.readEnd(), false);
   ASSERT_TRUE(in.good());
   char got[3];
   in.read(got, 3);  // must not wait for a full buffer
   EXPECT_EQ(std::string(got, 3), "abc");
   EXPECT_TRUE(in.good());

   std::string word;
   ASSERT_EQ(write(p.writeEnd(), "next 42", 7), 7);
   // Without a following character or the end of the pipe, reading 42 would wait for more digits.
   p.closeWriteEnd();
   int number = 0;
   in >> word >> number;
   EXPECT_EQ(word, "next");
   EXPECT_EQ(number, 42);
   EXPECT_TRUE(in.eof());
   EXPECT_FALSE(in.bad());
}

TEST(FdStreambufTest, BadDescriptorsSetBadbitWithoutCrashing) {
   Pipe p;
   // Taken out of the Pipe so that its destructor does not close it a second time.
   int closed = p.takeWriteEnd();
   close(closed);
   for (int fd : {-1, closed}) {
      {
         fd_iostream s(fd, true);
         char c;
         s.read(&c, 1);
         EXPECT_TRUE(s.bad()) << fd;
      }
      {
         fd_iostream s(fd, true);
         // The flush pushes the buffered text to the descriptor, where the failure shows.
         s << "lost" << std::flush;
         EXPECT_TRUE(s.bad()) << fd;
      }
   }
}

namespace {
// An empty handler is needed: SIG_IGN would not interrupt the read, and the default action would
// end the process.
void ignoreSignal(int) {}
}  // namespace

TEST(FdStreambufTest, InterruptedReadIsRetried) {
   struct sigaction action = {}, saved = {};
   action.sa_handler = ignoreSignal;  // no SA_RESTART: the read fails with EINTR
   sigemptyset(&action.sa_mask);
   ASSERT_EQ(sigaction(SIGUSR1, &action, &saved), 0);

   Pipe p;
   pthread_t reader = pthread_self();
   std::thread writer([&] {
      // The first pause lets the reader block in its read; the second keeps the pipe empty when
      // the signal arrives.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      pthread_kill(reader, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // The trailing blank ends the word, so the reader need not wait for the pipe to close.
      EXPECT_EQ(write(p.writeEnd(), "late ", 5), 5);
   });
   fd_iostream in(p.readEnd(), false);
   std::string word;
   in >> word;
   writer.join();
   sigaction(SIGUSR1, &saved, nullptr);
   EXPECT_EQ(word, "late");
   EXPECT_FALSE(in.bad());
}

TEST(FdStreambufTest, ReadWriteAndSeekOnAFile) {
   char path[] = "/tmp/fd_streambuf_testXXXXXX";
   int fd = mkstemp(path);
   ASSERT_GE(fd, 0);
   // The file lives on until its descriptors are closed, so nothing is left behind even if a check
   // fails.
   unlink(path);
   // A second descriptor keeps the file readable after the stream has closed the first.
   int check = dup(fd);
   {
      fd_iostream file(fd, true);
      file << "hello world";
      char head[5];
      file.seekg(0, std::ios_base::beg).read(head, 5);  // the pending text is written first
      EXPECT_EQ(std::string(head, 5), "hello");
      file << "XY";  // lands after what was read, not after what was read ahead
      EXPECT_EQ(file.tellg(), 7);
      // XY replaced the two characters at 5 and 6, so the length is still 11.
      file.seekg(0, std::ios_base::end);
      EXPECT_EQ(file.tellg(), 11);
   }
   char all[16] = {};
   // pread ignores the file position that the two descriptors share, and the zeroed array ends the
   // text.
   EXPECT_EQ(pread(check, all, sizeof all, 0), 11);
   EXPECT_EQ(std::string(all), "helloXYorld");
   close(check);

   Pipe p;
   fd_iostream pipeEnd(p.readEnd(), false);
   pipeEnd.seekg(0);
   EXPECT_TRUE(pipeEnd.fail());  // a pipe cannot seek
   EXPECT_FALSE(pipeEnd.bad());
}
