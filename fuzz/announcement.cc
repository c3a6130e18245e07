// Feeds arbitrary datagrams to the connect dialog's announcement parser: a
// datagram is taken or refused whole, and what is taken has its four fields.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ProcessTools.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
   const QByteArray datagram(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
   if (const std::optional<NV::Announcement> announced = NV::parseAnnouncement(datagram)) {
      for (const QString &field : {announced->name, announced->host, announced->port})
         if (field.contains('|') || field.contains(QChar(0))) std::abort();
   }
   return 0;
}
