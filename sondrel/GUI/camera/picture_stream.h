#ifndef NV_PICTURE_STREAM_H
#define NV_PICTURE_STREAM_H

#include <QByteArray>

// What the network camera sends, cut apart: pictures out of its motion-JPEG
// stream, and the end of a reply to a command. Plain functions on bytes, so
// that they can be fed anything.

namespace NV {

// Cuts the first whole JPEG picture (start marker FF D8 through end marker
// FF D9) out of a motion-JPEG stream buffer and erases the buffer through it.
// Returns an empty array while no whole picture is there. Bytes before a
// start marker are dropped at once, and a buffer that grows beyond `limit`
// bytes is emptied, so a stream that never closes a picture cannot fill the
// memory.
QByteArray takePicture(QByteArray &buffer, qsizetype limit);

// Whether a reply holds its whole head and as many body bytes as its
// Content-Length announces. A reply without a length ends when the camera
// closes the connection.
bool replyComplete(const QByteArray &reply);

}  // namespace NV

#endif
