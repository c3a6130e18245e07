// Loads arbitrary bytes as a document. Whatever loads must save, load again
// and save to the same bytes; whatever does not must fail with a BaseException.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "UIDocument.h"

namespace {

std::string saved(const NV::UIDocument &doc) {
   int size = 0;
   char *text = doc.saveToMemory(size);
   std::string copy(text, static_cast<std::size_t>(size));
   std::free(text);
   return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
   if (size > 1u << 20) return 0;
   NV::UIDocument doc("fuzz");
   try {
      doc.loadFromMemory(reinterpret_cast<const char *>(data), static_cast<int>(size));
   } catch (NV::BaseException *e) {
      delete e;
      return 0;
   }
   const std::string first = saved(doc);
   NV::UIDocument again("fuzz");
   try {
      again.loadFromMemory(first.data(), static_cast<int>(first.size()));
   } catch (NV::BaseException *e) {
      delete e;
      std::abort();  // a saved document must load
   }
   if (saved(again) != first) std::abort();
   // Taking the document apart through the editing calls must hold too.
   for (NV::UINetwork *net : again.get_networks()) {
      for (NV::UINode *node : net->getNodes()) net->removeNode(node, true);
      again.removeNetwork(net, true);
   }
   return 0;
}
