/*
 * Holds the four parameter sets of a model, converts their links between IDs and handles, and
 * writes and reads them as one text. Neither printOn nor readFrom converts links, so callers run
 * toIDs and toPtrs themselves.
 */
#include "acoustic_model.h"

namespace NV {

// The Gaussian set must hold every Gaussian of the mixtures before its own
// Gaussians are converted.
void AcousticModel::toIDs() {
   gmms.toIDs(gaussians);
   gaussians.toIDs(means, covariances);
}

void AcousticModel::toPtrs() {
   // Gaussians get their means and covariances back first, then mixtures get their Gaussians: the
   // reverse of toIDs.
   gaussians.toPtrs(means, covariances);
   gmms.toPtrs(gaussians);
}

void AcousticModel::printOn(std::ostream &out) const {
   out << "<AcousticModel " << std::endl;
   out << "<covariances " << covariances << ">" << std::endl;
   out << "<means " << means << ">" << std::endl;
   out << "<gaussians " << gaussians << ">" << std::endl;
   out << "<gmms " << gmms << ">" << std::endl;
   out << ">" << std::endl;
}

void AcousticModel::readFrom(std::istream &in) {
   // Each key fills its own set, so the handler accepts them in any order.
   readItems(in, "AcousticModel", [&](const std::string &key) {
      if (key == "covariances") in >> covariances;
      else if (key == "means") in >> means;
      else if (key == "gaussians") in >> gaussians;
      else if (key == "gmms") in >> gmms;
      else return false;
      return true;
   });
}

std::istream &operator>>(std::istream &in, AcousticModel &model) { return readTyped(in, model, "AcousticModel"); }

static int AcousticModel_registered =
    Object::addObjectType<AcousticModel>("AcousticModel", new ObjectFactory<AcousticModel>("AcousticModel"));

}  // namespace NV
