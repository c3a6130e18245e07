/*
 * Neither function keeps state between calls: the caller owns the bytes, appends what it reads and
 * calls again. One call cuts at most one picture, so further whole pictures stay in the buffer for
 * later calls.
 */
#include "picture_stream.h"

#include <QList>

namespace NV {

namespace {

const QByteArrayView startMarker("\xFF\xD8", 2);
const QByteArrayView endMarker("\xFF\xD9", 2);

}  // namespace

QByteArray takePicture(QByteArray &buffer, qsizetype limit) {
   const qsizetype start = buffer.indexOf(startMarker);
   if (start < 0) {
      // A lone FF at the end may be the first half of a start marker.
      buffer = buffer.endsWith('\xFF') ? QByteArray(1, '\xFF') : QByteArray();
      return {};
   }
   buffer.remove(0, start);
   // The search begins at offset 2, past the start marker. An end marker ahead of the start has
   // gone with the removed prefix: FF D9 FF D8 01 FF D9 yields the last five bytes.
   const qsizetype end = buffer.indexOf(endMarker, startMarker.size());
   QByteArray picture;
   if (end >= 0) {
      picture = buffer.left(end + endMarker.size());
      buffer.remove(0, picture.size());
   }
   if (buffer.size() > limit) buffer.clear();
   return picture;
}

bool replyComplete(const QByteArray &reply) {
   const qsizetype headEnd = reply.indexOf("\r\n\r\n");
   if (headEnd < 0) return false;
   for (const QByteArray &line : reply.left(headEnd).split('\n')) {
      const qsizetype colon = line.indexOf(':');
      if (colon < 0 || line.left(colon).trimmed().toLower() != "content-length") continue;
      bool number = false;
      const qlonglong length = line.mid(colon + 1).trimmed().toLongLong(&number);
      return number && length >= 0 && reply.size() - (headEnd + 4) >= length;
   }
   return false;
}

}  // namespace NV
