/*
 * Sums the squares of frame values per dimension, then turns the sums in place into inverse
 * variances that weight squared distances. One array, data, serves both stages, and mode tells
 * which it holds. Frames are added under ACCUM, processMean and then invert follow, and the
 * distance and determinant need INVERSE. The text form can carry either stage.
 */
#include "covariance.h"

#include <cmath>
#include <cstring>

#include "model_text.h"
#include "part_sizes.h"
#include "number_io.h"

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

// Clears the cached determinant along with the sums, since it belongs to the values being dropped.
void DiagonalCovariance::reset() {
   determinant_valid = false;
   for (std::uint32_t i = 0; i < dimension; i++) data[i] = 0;
   mode = ACCUM;
   accum_count = 0;
}

// Turns raw squares into squared deviations, so mean must still hold sums, not averages. Frames 1
// and 3 give squares 10 and sum 4: 10 - 16/2 leaves about 2. The 0.001 keeps the division finite
// with no frames.
void DiagonalCovariance::processMean(RCPtr<Mean> mean) {
   if (mode == INVERSE) return;
   if (mode != ACCUM) modeError("DiagonalCovariance::processMean");
   const double norm = 1 / (mean->getAccum() + 0.001);
   for (std::uint32_t i = 0; i < dimension; i++) data[i] -= (*mean)[i] * (*mean)[i] * norm;
}

// Continuing that example, 2 over 2 frames is a variance of about 1, stored as roughly 0.998. With
// no frames the sums are 0 and each entry becomes 1 / 0.001 = 1000.
void DiagonalCovariance::invert() {
   if (mode == INVERSE) return;
   if (mode != ACCUM) modeError("DiagonalCovariance::invert");
   const double norm = 1 / (accum_count + 0.001);
   // The floor is added to the variance, before inverting.
   for (double &v : data) v = 1 / (v * norm + 0.001);
   mode = INVERSE;
}

// Half the log of the product of the inverse variances, summed as logs so that a long product
// cannot overflow or underflow. Inverse variances 4 and 1 give about 0.693.
void DiagonalCovariance::compute_determinant() const {
   if (mode != INVERSE) modeError("DiagonalCovariance::compute_determinant");
   double sum = 0;
   for (std::uint32_t i = 0; i < dimension; i++) sum += 0.5 * std::log(data[i]);
   determinant = sum;
   determinant_valid = true;
}

double DiagonalCovariance::mahalanobisDistance(const float *x, const double *mean) const {
   if (mode != INVERSE) modeError("DiagonalCovariance::mahalanobisDistance");
   // Four partial sums, two per vector register, break the chain of
   // additions: scoring spends its time here.
   typedef double Pair __attribute__((vector_size(16)));
   const double *w = data.data();
   Pair low = {0, 0}, high = {0, 0};
   std::uint32_t i = 0;
   for (; i + 4 <= dimension; i += 4) {
      Pair m0, m1, w0, w1;
      // memcpy loads the pairs without requiring mean or data to be aligned to 16 bytes.
      std::memcpy(&m0, mean + i, sizeof m0);
      std::memcpy(&m1, mean + i + 2, sizeof m1);
      std::memcpy(&w0, w + i, sizeof w0);
      std::memcpy(&w1, w + i + 2, sizeof w1);
      const Pair d0 = Pair{x[i], x[i + 1]} - m0;
      const Pair d1 = Pair{x[i + 2], x[i + 3]} - m1;
      low += d0 * d0 * w0;
      high += d1 * d1 * w1;
   }
   // With dimension 10, the loop above covers elements 0 to 7, and 8 and 9 are added here to the
   // first partial sum.
   for (; i < dimension; i++) {
      const double d = static_cast<double>(x[i]) - mean[i];
      low[0] += d * d * w[i];
   }
   // Keep this grouping: GMM's many-frame scoring adds its partial sums in the same order to get
   // identical bits.
   return ((low[0] + low[1]) + (high[0] + high[1])) - getDeterminant();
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
         // data is sized by dimension, which tells how many numbers to read. With dimension 0,
         // printOn writes "<data>", so the key arrives as "data>" with its closing bracket already
         // taken; ReadAndClosed reports that.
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

// Has the signature of the factory argument that Gaussian's constructor takes.
Covariance *NewDiagonalCovariance(int dimension) { return new DiagonalCovariance(dimension); }

std::istream &operator>>(std::istream &in, DiagonalCovariance &cov) {
   if (isValidType(in, "DiagonalCovariance")) cov.readFrom(in);
   return in;
}

static int DiagonalCovariance_registered = Object::addObjectType<DiagonalCovariance>(
    "DiagonalCovariance", new ObjectFactory<DiagonalCovariance>("DiagonalCovariance"));

}  // namespace NV
