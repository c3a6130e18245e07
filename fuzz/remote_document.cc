// Feeds arbitrary bytes to the editor's remote attach as a runner's reply to
// "which": cut into pieces (the first byte sets their size) for the download,
// and a document that arrives whole is loaded as the editor loads it.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "BaseException.h"
#include "ProcessTools.h"
#include "UIDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
   if (size == 0 || size > (1u << 16)) return 0;
   const qsizetype piece = data[0] % 64 + 1;
   NV::DocumentDownload download;
   for (std::size_t at = 1; at < size && download.state() == NV::DocumentDownload::Waiting; at += piece) {
      const qsizetype n = std::min<qsizetype>(piece, static_cast<qsizetype>(size - at));
      download.feed(QByteArray(reinterpret_cast<const char *>(data + at), n));
   }
   if (download.state() == NV::DocumentDownload::BadLength &&
       (download.length() >= 0 && download.length() <= NV::DocumentDownload::maxLength))
      std::abort();
   if (download.state() != NV::DocumentDownload::Done) return 0;
   if (download.text().size() != download.length()) std::abort();
   NV::UIDocument doc("remote");
   try {
      doc.loadFromMemory(download.text().constData(), static_cast<int>(download.text().size()));
   } catch (NV::BaseException *e) {
      delete e;
   }
   return 0;
}
