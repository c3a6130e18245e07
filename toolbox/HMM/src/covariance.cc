#include "covariance.h"

#include <cmath>
#include <cstring>

#include "model_text.h"
#include "part_sizes.h"
#include "number_io.h"
#include "vec.h"

namespace NV {

namespace {

// A mode error is one of the system's exceptions, so that the runner's
// handlers see it.
[[noreturn]] void modeError(const char *what) { throw new GeneralException(what, __FILE__, __LINE__); }

}  // namespace

void DiagonalCovariance::accumFrame(const float *frame) {
   for (std::uint32_t i = 0; i < dimension; i++) data[i] += frame[i] * frame[i];
   accum_count++;
}

void DiagonalCovariance::accumFrame(const std::vector<float> &frame) { accumFrame(frame.data()); }

void DiagonalCovariance::reset() {
   determinant_valid = false;
   for (std::uint32_t i = 0; i < dimension; i++) data[i] = 0;
   mode = ACCUM;
   accum_count = 0;
}

void DiagonalCovariance::processMean(RCPtr<Mean> mean) {
   if (mode == INVERSE) return;
   if (mode != ACCUM) modeError("DiagonalCovariance::processMean");
   const double norm = 1 / (mean->getAccum() + 0.001);
   for (std::uint32_t i = 0; i < dimension; i++) data[i] -= (*mean)[i] * (*mean)[i] * norm;
}

void DiagonalCovariance::invert() {
   if (mode == INVERSE) return;
   if (mode != ACCUM) modeError("DiagonalCovariance::invert");
   const double norm = 1 / (accum_count + 0.001);
   // The floor is added to the variance, before inverting.
   for (double &v : data) v = 1 / (v * norm + 0.001);
   mode = INVERSE;
}

void DiagonalCovariance::compute_determinant() const {
   if (mode != INVERSE) modeError("DiagonalCovariance::compute_determinant");
   double sum = 0;
   for (std::uint32_t i = 0; i < dimension; i++) sum += 0.5 * std::log(data[i]);
   determinant = sum;
   determinant_valid = true;
}

namespace {

// Four partial sums, one per lane of a vector: s[l] gathers the elements
// 4i + l, the tail goes to s[0], and the result is (s0 + s1) + (s2 + s3).
// The lanes break the chain of additions: scoring spends its time here.
NV_WIDE_VERSIONS double weightedSquares(const float *x, const double *mean, const double *w, std::uint32_t n) {
   typedef double Quad __attribute__((vector_size(4 * sizeof(double))));
   Quad s = {0, 0, 0, 0};
   std::uint32_t i = 0;
   for (; i + 4 <= n; i += 4) {
      Quad m, v;
      std::memcpy(&m, mean + i, sizeof m);
      std::memcpy(&v, w + i, sizeof v);
      const Quad d = Quad{x[i], x[i + 1], x[i + 2], x[i + 3]} - m;
      s += d * d * v;
   }
   for (; i < n; i++) {
      const double d = static_cast<double>(x[i]) - mean[i];
      s[0] += d * d * w[i];
   }
   return (s[0] + s[1]) + (s[2] + s[3]);
}

}  // namespace

double DiagonalCovariance::mahalanobisDistance(const float *x, const double *mean) const {
   if (mode != INVERSE) modeError("DiagonalCovariance::mahalanobisDistance");
   return weightedSquares(x, mean, data.data(), dimension) - getDeterminant();
}

void DiagonalCovariance::printOn(std::ostream &out) const {
   out << "<DiagonalCovariance" << std::endl;
   out << "<dimension " << dimension << ">" << std::endl;
   out << "<mode " << mode << ">" << std::endl;
   if (mode == ACCUM) out << "<accum_count " << accum_count << "> " << std::endl;
   out << "<data";
   for (std::uint32_t i = 0; i < dimension; i++) out << " " << data[i];
   out << ">\n";
   out << ">\n";
}

void DiagonalCovariance::readFrom(std::istream &in) {
   bool dimensionRead = false;
   determinant_valid = false;
   readItems(in, "DiagonalCovariance", [&](const std::string &key) {
      if (key == "dimension") {
         readCount(in, dimension, "DiagonalCovariance", key, maxDimension);
         data.resize(dimension);
         dimensionRead = true;
      } else if (key == "mode") {
         in >> mode;
      } else if (key == "accum_count") {
         in >> accum_count;
      } else if (key == "data" || (key == "data>" && dimensionRead && dimension == 0)) {
         if (!dimensionRead)
            throw new ParsingException("DiagonalCovariance::readFrom : dimension must be specified before data");
         for (double &v : data) readNumber(in, v);
         return key == "data" ? Item::Read : Item::ReadAndClosed;
      } else {
         return Item::Unknown;
      }
      return Item::Read;
   }, ItemOpening::AnyCharacter);
}

Covariance *NewDiagonalCovariance(int dimension) { return new DiagonalCovariance(dimension); }

std::istream &operator>>(std::istream &in, DiagonalCovariance &cov) {
   if (isValidType(in, "DiagonalCovariance")) cov.readFrom(in);
   return in;
}

static int DiagonalCovariance_registered = Object::addObjectType<DiagonalCovariance>(
    "DiagonalCovariance", new ObjectFactory<DiagonalCovariance>("DiagonalCovariance"));

}  // namespace NV
