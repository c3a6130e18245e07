/*
 * Checks the objects that wrap C++ streams: their printed text, when the wrapped stream and its
 * descriptor end, and that reads and writes reach the stream itself. The second constructor
 * argument decides ownership: with true the stream is deleted along with the last handle, with
 * false it is left alone.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "ObjectRef.h"
#include "Stream.h"
#include "fd_streambuf.h"
#include "nvtest.h"

using namespace NV;
using NV::test::print;

namespace {

// A two-way stream that counts its destructions.
struct CountedStream : std::stringstream {
   // Points outside the stream, so the count can still be read after the stream is gone.
   int *deletions;
   explicit CountedStream(int *counter) : deletions(counter) {}
   ~CountedStream() override { ++*deletions; }
};

}  // namespace

TEST(StreamTest, WrappersPrintFixedTexts) {
   std::istringstream in("data");
   std::ostringstream out;
   std::stringstream both("data");
   EXPECT_EQ(print(ObjectRef(new IStream(&in, false))), "<IStream unknown>");
   EXPECT_EQ(print(ObjectRef(new OStream(&out, false))), "<OStream unknown>");
   EXPECT_EQ(print(ObjectRef(new IOStream(&both, false))), "<IOStream unknown>");
}

TEST(StreamTest, OwningIOStreamDeletesItsStreamOnce) {
   int deletions = 0;
   ObjectRef first(new IOStream(new CountedStream(&deletions), true));
   ObjectRef second = first;
   first.release();
   EXPECT_EQ(deletions, 0);
   second.release();
   EXPECT_EQ(deletions, 1);

   // Without ownership the stream outlives its wrapper.
   CountedStream kept(&deletions);
   // The unnamed handle ends with this statement and takes the wrapper with it. kept itself is
   // destroyed only after the last check.
   ObjectRef(new IOStream(&kept, false));
   EXPECT_EQ(deletions, 1);
}

TEST(StreamTest, OwnershipChainClosesTheDescriptorOnce) {
   int fds[2];
   ASSERT_EQ(pipe(fds), 0);
   // The two true flags form the chain: the wrapper deletes the fd_iostream, which closes the
   // write end. The read end stays with the test.
   ObjectRef device(new IOStream(new fd_iostream(fds[1], true), true));
   ObjectRef reader = device;

   object_cast<OStream>(device).write("abc", 3);
   device.release();
   // F_GETFD answers -1 once a descriptor is closed.
   EXPECT_NE(fcntl(fds[1], F_GETFD), -1) << "closed while a handle remains";
   reader.release();
   EXPECT_EQ(fcntl(fds[1], F_GETFD), -1);

   // The pending output was written before the close, then the pipe ends.
   char got[8];
   EXPECT_EQ(read(fds[0], got, sizeof got), 3);
   EXPECT_EQ(std::string(got, 3), "abc");
   // A pipe reports its end only when no write end is open, so 0 confirms the close as well.
   EXPECT_EQ(read(fds[0], got, sizeof got), 0);
   close(fds[0]);
}

TEST(StreamTest, NonOwningWrapperLeavesStandardInputUsable) {
   std::streambuf *buffer = std::cin.rdbuf();
   std::ios::iostate state = std::cin.rdstate();
   ObjectRef(new IStream(&std::cin, false));
   EXPECT_EQ(std::cin.rdbuf(), buffer);
   EXPECT_EQ(std::cin.rdstate(), state);
   EXPECT_NE(fcntl(0, F_GETFD), -1);
}

TEST(StreamTest, ReadsAndWritesGoStraightToTheWrappedStream) {
   std::stringstream text("12 word rest");
   ObjectRef wrapped(new IOStream(&text, false));
   IStream &in = object_cast<IStream>(wrapped);
   int number = 0;
   std::string word;
   in >> number >> word;
   EXPECT_EQ(number, 12);
   EXPECT_EQ(word, "word");

   char block[5] = {};
   // Four bytes before the end of the text is where "rest" begins. Reading exactly four characters
   // does not run past the end, so eof appears only with the next read.
   in.seekg(-4, std::ios_base::end).read(block, 4);
   EXPECT_EQ(std::string(block), "rest");
   EXPECT_FALSE(in.eof());
   in.read(block, 1);
   EXPECT_TRUE(in.eof());
   EXPECT_TRUE(static_cast<std::istream &>(in).fail());

   std::ostringstream out;
   OStream sink(&out, false);
   sink.write("ab\0c", 4);
   EXPECT_EQ(out.str(), std::string("ab\0c", 4));

   EXPECT_NE(NV::test::thrownText<GenericCastException>([] { object_cast<OStream>(ObjectRef(new String("x"))); }), "");
}
