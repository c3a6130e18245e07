// Feeds arbitrary bytes to the generic object reader with the mixture and
// Markov model types registered, text and binary forms. Whatever is read is
// printed and read back, scored when it is a mixture ready to score, and
// taken through the ID conversions when it holds shared sets. Any reported
// failure is fine; crashes, leaks, hangs and huge allocations are not.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DiagGMM.h"
#include "acoustic_model.h"
#include "gmm.h"
#include "read_object.h"
#include "sets.h"

namespace {

using NV::fuzz::attempt;
using NV::fuzz::readObject;
using NV::fuzz::rereadPrint;

// Scored as read, whatever its mode says, and packed and scored again.
void scoreMixture(const NV::GMM &gmm) {
   if (gmm.getNbGaussians() == 0 || !gmm.fault().empty()) return;
   std::vector<float> frame(gmm.getDim(), 0.5f);
   attempt([&] { gmm.score(frame.data()); });
   std::unique_ptr<NV::DiagGMM> packed(gmm.createDiagGMM());
   packed->score(frame.data());
}

// The mixtures of a set, once their Gaussians are back by handle.
void scoreMixtures(const NV::GMMSet &gmms) {
   for (int id = 0; id < gmms.size(); id++) attempt([&] { scoreMixture(*gmms.getPtrFor(id)); });
}

void score(NV::Object *o) {
   if (auto *gmm = dynamic_cast<NV::GMM *>(o)) {
      scoreMixture(*gmm);
   } else if (auto *diag = dynamic_cast<NV::DiagGMM *>(o)) {
      std::vector<float> frame(diag->getDim(), 0.5f);
      diag->score(frame.data());
      std::ostringstream binary;
      diag->serialize(binary);
      readObject(binary.str());
   }
}

// IDs out, printed and read back, then handles in again.
void convert(NV::Object *o) {
   if (auto *model = dynamic_cast<NV::AcousticModel *>(o)) {
      attempt([&] { model->toPtrs(); });
      attempt([&] { model->toIDs(); });
      attempt([&] { model->toPtrs(); });
      scoreMixtures(model->getGMMs());
   } else if (auto *gaussians = dynamic_cast<NV::GaussianSet *>(o)) {
      NV::MeanSet means;
      NV::CovarianceSet covariances;
      attempt([&] { gaussians->toIDs(means, covariances); });
      attempt([&] { gaussians->toPtrs(means, covariances); });
   } else if (auto *gmms = dynamic_cast<NV::GMMSet *>(o)) {
      NV::GaussianSet gaussians;
      attempt([&] { gmms->toIDs(gaussians); });
      attempt([&] { gmms->toPtrs(gaussians); });
      scoreMixtures(*gmms);
   }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
   NV::ObjectRef o;
   attempt([&] { o = readObject(std::string(reinterpret_cast<const char *>(data), size)); });
   if (!o.get()) return 0;
   attempt([&] { o->clone(); });
   attempt([&] { rereadPrint(o); });
   attempt([&] { score(o.get()); });
   convert(o.get());
   attempt([&] { rereadPrint(o); });
   return 0;
}
