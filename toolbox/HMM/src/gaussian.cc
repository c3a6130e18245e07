/*
 * Pairs a mean with a covariance and takes both through training together: reset, accumulate
 * frames, then convert to usable parameters. In text, either part may be written out in full or
 * replaced by an ID, and a flag for each part records which form applies.
 */
#include "gaussian.h"

#include "model_text.h"
#include "part_sizes.h"

namespace NV {

Gaussian::Gaussian(int _dimension, Covariance *(*factory)(int))
    : mean(new Mean(_dimension, 0.0)), covariance(factory(_dimension)), accum_count(0), dimension(_dimension),
      using_meanID(false), using_covarianceID(false), meanID(0), covarianceID(0) {}

// Copies both parts deeply, so that GMM's splits can shift the copy's mean without moving the
// original. The source must hold both parts, as an ID alone is not carried over.
Gaussian::Gaussian(const Gaussian &other)
    : Object(other), mean(new Mean(*other.mean)), covariance(other.covariance->copy()),
      accum_count(other.accum_count), dimension(other.dimension), using_meanID(false), using_covarianceID(false),
      meanID(0), covarianceID(0) {}

// Both parts and the Gaussian keep their own counts, so frames should enter through here to keep
// them in step.
void Gaussian::accum_frame(const float *frame) {
   mean->accumFrame(frame);
   covariance->accumFrame(frame);
   accum_count++;
}

void Gaussian::reset_to_accum_mode() {
   accum_count = 0;
   covariance->reset();
   mean->resetToAccum();
}

// accum_count is left as it is: GMM still uses it afterwards to weight the pooled covariance and
// to choose which Gaussian to split.
void Gaussian::to_real() {
   // The covariance needs the mean's sums, so it goes first.
   covariance->processMean(mean);
   covariance->invert();
   mean->toReal();
}

void Gaussian::printOn(std::ostream &out) const {
   out << "<Gaussian " << std::endl;
   out << "<dimension " << dimension << "> " << "<accum_count " << accum_count << "> " << std::endl;
   if (using_meanID)
      out << "<meanID " << meanID;
   else
      out << "<mean " << *mean;
   out << ">" << std::endl;
   if (using_covarianceID)
      out << "<covarianceID " << covarianceID;
   else
      out << "<covariance " << *covariance;
   out << ">" << std::endl;
   out << ">\n";
}

void Gaussian::readFrom(std::istream &in) {
   readItems(in, "Gaussian", [&](const std::string &key) {
      if (key == "dimension") {
         readCount(in, dimension, "Gaussian", key, maxDimension);
      } else if (key == "accum_count") {
         in >> accum_count;
      } else if (key == "mean") {
         // Read into a fresh object first, so a failed read leaves the current mean and its flag
         // unchanged.
         RCPtr<Mean> read(new Mean);
         if (in >> *read) {
            mean = read;
            using_meanID = false;
         }
      } else if (key == "covariance") {
         // Read through a general reference because the concrete covariance class is named in the
         // text, whereas the mean has one fixed type.
         ObjectRef read;
         in >> read;
         covariance = read;
         using_covarianceID = false;
      } else if (key == "covarianceID") {
         in >> covarianceID;
         using_covarianceID = true;
      } else if (key == "meanID") {
         in >> meanID;
         // Only the flag changes here; a mean already held stays in place, but printOn then writes
         // the ID instead.
         using_meanID = true;
      } else {
         return Item::Unknown;
      }
      return Item::Read;
   }, ItemOpening::AnyCharacter);
   // Writing, scoring and copying use both parts (or their IDs).
   if ((!mean.get() && !using_meanID) || (!covariance.get() && !using_covarianceID))
      throw new ParsingException("Gaussian::readFrom : mean or covariance missing");
}

std::istream &operator>>(std::istream &in, Gaussian &gauss) {
   if (isValidType(in, "Gaussian")) gauss.readFrom(in);
   return in;
}

static int Gaussian_registered = Object::addObjectType<Gaussian>("Gaussian", new ObjectFactory<Gaussian>("Gaussian"));

}  // namespace NV
