#ifndef NV_BUFFER_H
#define NV_BUFFER_H

#include <algorithm>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include "Object.h"

namespace NV {

class Buffer;

// A refused access to a Buffer. It keeps a reference on the buffer, so that
// the buffer can still be printed after the network that owned it is gone.
class BufferException : public BaseException {
 protected:
   const Buffer *buffer;
   std::string message;
   int element;

 public:
   BufferException(const Buffer *_buffer, std::string _message, int _element);
   BufferException(const BufferException &) = delete;
   BufferException &operator=(const BufferException &) = delete;
   ~BufferException() override;

   void print(std::ostream &out) override;
   const std::string &getMessage() const { return message; }
   int getElement() const { return element; }
};

// The ring of the recent frames of one node output. The window of frames kept
// is (current - size, current]; frame i lives in slot i + pos - current,
// wrapped into [0, size). Slots hold handles, so nothing is copied.
class Buffer : public Object {
 protected:
   std::vector<ObjectRef> data;
   std::vector<int> flags;
   int size;
   int pos;
   int current;

   // Only for frames inside the window, so i - current cannot overflow.
   int slot(int i) const {
      int s = (i - current) + pos;
      return s < 0 ? s + size : s;
   }
   bool inWindow(int i) const { return i >= 0 && i > current - size && i <= current; }

 public:
   // A new buffer holds no frame; frame 0 lands in slot 0.
   explicit Buffer(int _size) : data(_size > 0 ? _size : 0), flags(_size > 0 ? _size : 0, 0) {
      if (_size < 1)
         throw new GeneralException("A buffer needs at least one slot", __FILE__, __LINE__);
      size = _size;
      pos = size - 1;
      current = -1;
   }

   // The slot of frame i, for writing at once; marks the frame written. A frame
   // past the newest advances the window and clears every slot it enters.
   ObjectRef &operator[](int i) {
      if (i < 0 || i <= current - size)
         throw new BufferException(this, "trying to write to non-existing element", i);
      if (i > current) {
         long long ahead = static_cast<long long>(i) - current;
         if (ahead >= size) {
            // Every slot is entered anyway: clear them all at once rather
            // than stepping through a long jump frame by frame.
            std::fill(flags.begin(), flags.end(), 0);
            pos = static_cast<int>((pos + ahead) % size);
         } else {
            for (long long k = 0; k < ahead; k++) {
               if (++pos == size) pos = 0;
               flags[pos] = 0;
            }
         }
         current = i;
      }
      int s = slot(i);
      flags[s] = 1;
      return data[s];
   }

   const ObjectRef &get(int i) const {
      if (!inWindow(i)) throw new BufferException(this, "trying to read non-existing element", i);
      int s = slot(i);
      if (!flags[s]) throw new BufferException(this, "trying to read not initialized element", i);
      return data[s];
   }

   bool isValid(int i) const { return inWindow(i) && flags[slot(i)]; }

   // Back to the state of a new buffer, dropping the frames it holds.
   void clear() {
      for (ObjectRef &value : data) value.release();
      std::fill(flags.begin(), flags.end(), 0);
      pos = size - 1;
      current = -1;
   }

   int getSize() const { return size; }
   int getCurrent() const { return current; }

   void printOn(std::ostream &out) const override {
      out << "<Buffer" << "\n";
      for (int i = current - size + 1; i <= current; i++) {
         if (i < 0) continue;
         out << "< " << i << " ";
         if (isValid(i))
            out << data[slot(i)];
         else
            out << "nil";
         out << " >" << "\n";
      }
   }
};

inline BufferException::BufferException(const Buffer *_buffer, std::string _message, int _element)
    : buffer(_buffer), message(std::move(_message)), element(_element) {
   if (buffer) const_cast<Buffer *>(buffer)->ref();
}

inline BufferException::~BufferException() {
   if (buffer) const_cast<Buffer *>(buffer)->unref();
}

inline void BufferException::print(std::ostream &out) {
   out << typeid(const Buffer *).name() << " error: " << message << ".\nElement " << element
       << std::endl
       << "Buffer is: \n";
   if (buffer) out << *buffer;
}

}  // namespace NV

#endif
