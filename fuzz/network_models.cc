// Feeds arbitrary bytes to the generic object reader with the network types
// registered: networks, their layers and network sets, text and binary
// forms. A network that reads is run on a frame, every network of a set
// too, then cloned, printed and read back. Any reported failure is fine;
// crashes, leaks, hangs and huge allocations are not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FFNet.h"
#include "NNetSet.h"
#include "read_object.h"

namespace {

using NV::fuzz::attempt;
using NV::fuzz::readObject;
using NV::fuzz::rereadPrint;

void run(const NV::FFNet &net) {
   std::vector<float> input(net.getNbInputs(), 0.5f), values(net.getNbNeurons());
   net.calc(input.data(), values.data(), nullptr);
}

void run(NV::Object *o) {
   if (auto *net = dynamic_cast<NV::FFNet *>(o)) {
      run(*net);
   } else if (auto *set = dynamic_cast<NV::NNetSet *>(o)) {
      for (int id = 0; id < set->getNbNets(); id++) {
         std::vector<float> input(set->getNet(id).getNbInputs(), 0.5f);
         set->calc(id, input.data());
      }
   }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
   NV::ObjectRef o;
   attempt([&] { o = readObject(std::string(reinterpret_cast<const char *>(data), size)); });
   if (!o.get()) return 0;
   attempt([&] { run(o.get()); });
   attempt([&] { o->clone(); });
   attempt([&] { rereadPrint(o); });
   return 0;
}
