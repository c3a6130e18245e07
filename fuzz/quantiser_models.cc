// Feeds arbitrary bytes to the generic object reader with the quantiser
// types registered: codebooks, multi-stage quantisers, radial-basis models,
// trees and codebook maps, text and binary forms. A model that reads and
// says it can be applied is applied to a frame of the length it takes, then
// cloned, printed and read back. Any reported failure is fine; crashes,
// leaks, hangs and huge allocations are not.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Cell.h"
#include "CodebookMap.h"
#include "FeatureMap.h"
#include "read_object.h"
#include "vq.h"

namespace {

using NV::fuzz::attempt;
using NV::fuzz::readObject;
using NV::fuzz::rereadPrint;

std::vector<float> frameOf(int length) { return std::vector<float>(static_cast<std::size_t>(std::max(length, 0)), 0.5f); }

void apply(NV::Object *o) {
   if (auto *vq = dynamic_cast<NV::VQ *>(o)) {
      if (!vq->fault().empty()) return;
      float distance = 0;
      vq->getClassID(frameOf(vq->getLength()).data(), &distance);
   } else if (auto *map = dynamic_cast<NV::CodebookMap *>(o)) {
      if (!map->fault().empty()) return;
      map->calcOutput(frameOf(map->quantiser()->getLength()).data());
   } else if (auto *cell = dynamic_cast<NV::Cell *>(o)) {
      cell->belongs(frameOf(cell->getDimension()).data());
   } else if (auto *fmap = dynamic_cast<NV::FeatureMap *>(o)) {
      std::vector<float> output = frameOf(fmap->getOutDimension());
      fmap->calc(frameOf(fmap->getInDimension()).data(), output.data());
   }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
   NV::ObjectRef o;
   attempt([&] { o = readObject(std::string(reinterpret_cast<const char *>(data), size)); });
   if (!o.get()) return 0;
   attempt([&] { apply(o.get()); });
   attempt([&] { o->clone(); });
   attempt([&] { rereadPrint(o); });
   return 0;
}
