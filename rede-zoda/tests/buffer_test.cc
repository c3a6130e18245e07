/*
 * Exercises Buffer as a sliding window over numbered frames: a write past the newest frame moves
 * the window, and reads or writes outside it are refused. Frames hold small int objects, so a
 * stale value left in a reused slot would show up as a wrong number. Refusals arrive as exceptions
 * thrown by pointer, which carry the element asked for and can print the buffer itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "Buffer.h"
#include "ObjectRef.h"
#include "nvtest.h"

using namespace NV;
using NV::test::thrownText;

namespace {

ObjectRef number(int v) { return ObjectRef(NetCType<int>::alloc(v)); }
int numberAt(const Buffer &buffer, int i) { return dereference_cast<int>(buffer.get(i)); }

// The message of the BufferException that f throws, checking its element.
template <class F>
std::string refusal(F &&f, int element) {
   try {
      f();
   } catch (BaseException *e) {
      // The exception is thrown as a pointer, so the catcher owns it and frees it on each return
      // path.
      std::unique_ptr<BaseException> owned(e);
      auto *b = dynamic_cast<BufferException *>(e);
      if (!b) return "not a BufferException";
      EXPECT_EQ(b->getElement(), element);
      return b->getMessage();
   }
   return "nothing thrown";
}

const std::string notExisting = "trying to read non-existing element";
const std::string notWritten = "trying to read not initialized element";
const std::string cannotWrite = "trying to write to non-existing element";

std::string text(const Object &o) {
   std::ostringstream out;
   out << o;
   return out.str();
}

}  // namespace

TEST(BufferTest, TheRingReusesSlotsAndClearsWhatItSkips) {
   Buffer buffer(3);
   for (int i = 0; i <= 3; i++) buffer[i] = number(10 + i);
   // Three slots hold frames 1 to 3 by now, so frame 0 has been overwritten.
   EXPECT_EQ(refusal([&] { buffer.get(0); }, 0), notExisting);
   EXPECT_EQ(numberAt(buffer, 1), 11);

   // Jumping from 3 to 5 moves the window to 3..5. Frame 4 was skipped, so it must read as not
   // written instead of showing an older value, while 2 and 6 lie outside the window.
   buffer[5] = number(15);
   EXPECT_EQ(numberAt(buffer, 3), 13);
   EXPECT_EQ(numberAt(buffer, 5), 15);
   EXPECT_EQ(refusal([&] { buffer.get(4); }, 4), notWritten);
   EXPECT_EQ(refusal([&] { buffer.get(2); }, 2), notExisting);
   EXPECT_EQ(refusal([&] { buffer.get(6); }, 6), notExisting);
   EXPECT_FALSE(buffer.isValid(4));
   EXPECT_TRUE(buffer.isValid(3));

   // Rewriting inside the window replaces the value and keeps the newest frame.
   buffer[4] = number(14);
   buffer[3] = number(33);
   EXPECT_EQ(buffer.getCurrent(), 5);
   EXPECT_EQ(numberAt(buffer, 3), 33);
   EXPECT_EQ(numberAt(buffer, 4), 14);
}

TEST(BufferTest, WritesBeforeTheWindowAreRefusedAndChangeNothing) {
   Buffer buffer(3);
   EXPECT_EQ(refusal([&] { buffer[-1]; }, -1), cannotWrite);
   for (int i = 0; i <= 4; i++) buffer[i] = number(i);
   // With newest frame 4 and three slots the window is 2..4, so 1 is the first frame too old to
   // write.
   EXPECT_EQ(refusal([&] { buffer[1]; }, 1), cannotWrite);
   EXPECT_EQ(refusal([&] { buffer[-5]; }, -5), cannotWrite);
   EXPECT_EQ(buffer.getCurrent(), 4);
   EXPECT_EQ(numberAt(buffer, 3), 3);
}

TEST(BufferTest, LongJumpsClearEverySlot) {
   // A jump of 3 is the shortest that leaves no old frame in the window. The longest ends at
   // 2147483002, which still fits an int.
   for (int jump : {3, 4, 1000, 2147483000}) {
      Buffer buffer(3);
      for (int i = 0; i <= 2; i++) buffer[i] = number(i);
      buffer[2 + jump] = number(-1);
      EXPECT_EQ(numberAt(buffer, 2 + jump), -1) << jump;
      EXPECT_FALSE(buffer.isValid(1 + jump)) << jump;
      EXPECT_FALSE(buffer.isValid(jump)) << jump;
      // A cleared slot behind the newest frame still accepts a late write.
      buffer[1 + jump] = number(-2);
      EXPECT_EQ(numberAt(buffer, 1 + jump), -2) << jump;
   }
}

TEST(BufferTest, ClearStartsAgainFromFrameZero) {
   Buffer buffer(2);
   for (int i = 0; i <= 5; i++) buffer[i] = number(i);
   ObjectRef kept = buffer.get(5);
   buffer.clear();
   // Only kept refers to the object now, so clear() must have dropped the buffer's own reference.
   EXPECT_EQ(kept->getRefCount(), 1);
   EXPECT_FALSE(buffer.isValid(5));
   buffer[0] = number(7);
   EXPECT_EQ(numberAt(buffer, 0), 7);
}

TEST(BufferTest, TextFormsOfTheBufferAndItsException) {
   Buffer buffer(4);
   buffer[0] = number(5);
   buffer[2] = number(7);
   // The window still reaches below frame 0: only frames from 0 on are shown.
   const std::string form = "<Buffer\n< 0 <int 5 > >\n< 1 nil >\n< 2 <int 7 > >\n";
   EXPECT_EQ(text(buffer), form);
   EXPECT_EQ(thrownText<BufferException>([&] { buffer.get(1); }),
             std::string(typeid(const Buffer *).name()) + " error: " + notWritten + ".\nElement 1\nBuffer is: \n" + form);

   // Four slots ending at 6 cover 3..6: frames 0 and 2 fall out, and the skipped 3, 4 and 5 print
   // as nil.
   buffer[6] = number(9);
   EXPECT_EQ(text(buffer), "<Buffer\n< 3 nil >\n< 4 nil >\n< 5 nil >\n< 6 <int 9 > >\n");
}

TEST(BufferTest, TheExceptionKeepsTheBufferAlive) {
   RCPtr<Buffer> buffer(new Buffer(1));
   (*buffer)[0] = number(1);
   BaseException *caught = nullptr;
   try {
      buffer->get(1);
   } catch (BaseException *e) {
      caught = e;
   }
   // Drops the test's reference before printing. The exception must hold its own, or print() would
   // read a destroyed buffer.
   buffer.release();
   std::ostringstream out;
   caught->print(out);
   EXPECT_NE(out.str().find("Buffer is: \n<Buffer\n< 0 <int 1 > >\n"), std::string::npos);
   delete caught;
}
