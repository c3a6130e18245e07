// Feeds arbitrary bytes to what the viewer's camera client cuts apart: the
// motion-JPEG stream, arriving in pieces whose sizes the input picks, and a
// command's reply. Every picture cut runs from a start marker to an end
// marker, and the stream buffer never stays beyond its bound.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "picture_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
   if (size == 0) return 0;
   // A small bound, so that pictures too long to keep are reached too.
   constexpr qsizetype limit = 4096;
   const qsizetype piece = 1 + data[0] % 128;
   const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));

   QByteArray buffer;
   for (qsizetype at = 0; at < bytes.size(); at += piece) {
      buffer += bytes.mid(at, piece);
      const QByteArray picture = NV::takePicture(buffer, limit);
      if (buffer.size() > limit) __builtin_trap();
      if (!picture.isEmpty() && (picture.size() < 4 || !picture.startsWith("\xFF\xD8") || !picture.endsWith("\xFF\xD9")))
         __builtin_trap();
   }
   NV::replyComplete(bytes);
   return 0;
}
