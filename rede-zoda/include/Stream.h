#ifndef NV_STREAM_H
#define NV_STREAM_H

#include <iostream>

#include "Object.h"

namespace NV {

// An open standard stream passed along a link, so that one node opens a file
// or device and others read or write it.
class Stream : public Object {
 protected:
   bool owner;

   // Deletes the wrapped stream when this wrapper owns it. An IOStream holds one
   // stream through two parts; the first part to get here deletes it.
   template <class S>
   void dropOwned(S *stream) {
      if (owner && stream) {
         owner = false;
         delete stream;
      }
   }

 public:
   explicit Stream(bool _owner) : owner(_owner) {}
   // A copy would delete the wrapped stream a second time.
   Stream(const Stream &) = delete;
   Stream &operator=(const Stream &) = delete;
   void printOn(std::ostream &out) const override = 0;
};

class IStream : virtual public Stream {
 protected:
   std::istream *int_stream;

 public:
   IStream(std::istream *stream, bool _owner) : Stream(_owner), int_stream(stream) {}
   ~IStream() override { dropOwned(int_stream); }

   void printOn(std::ostream &out) const override { out << "<IStream unknown>"; }

   IStream &read(char *buffer, int count) {
      int_stream->read(buffer, count);
      return *this;
   }
   bool eof() const { return int_stream->eof(); }
   IStream &seekg(int offset, std::ios_base::seekdir whence) {
      int_stream->seekg(offset, whence);
      return *this;
   }
   operator std::istream &() { return *int_stream; }

   template <class T>
   IStream &operator>>(T &value) {
      *int_stream >> value;
      return *this;
   }
};

class OStream : virtual public Stream {
 protected:
   std::ostream *out_stream;

 public:
   OStream(std::ostream *stream, bool _owner) : Stream(_owner), out_stream(stream) {}
   ~OStream() override { dropOwned(out_stream); }

   void printOn(std::ostream &out) const override { out << "<OStream unknown>"; }

   OStream &write(const char *buffer, int count) {
      out_stream->write(buffer, count);
      return *this;
   }
   operator std::ostream &() { return *out_stream; }
};

// One two-way stream seen through both parts.
class IOStream : public IStream, public OStream {
 public:
   IOStream(std::iostream *stream, bool _owner)
       : Stream(_owner), IStream(stream, _owner), OStream(stream, _owner) {}
   ~IOStream() override { dropOwned(int_stream); }

   void printOn(std::ostream &out) const override { out << "<IOStream unknown>"; }
};

}  // namespace NV

#endif
