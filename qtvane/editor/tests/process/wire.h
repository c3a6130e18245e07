#ifndef QTVANE_TEST_PROCESS_WIRE_H
#define QTVANE_TEST_PROCESS_WIRE_H

#include <QByteArray>
#include <cstring>

namespace NV::test {

// The length that starts a reply to "which", in this computer's byte order.
inline QByteArray lengthBytes(qint32 length) {
   QByteArray bytes(4, '\0');
   std::memcpy(bytes.data(), &length, 4);
   return bytes;
}

}  // namespace NV::test

#endif
