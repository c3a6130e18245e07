#ifndef NV_COVARIANCE_H
#define NV_COVARIANCE_H

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "Object.h"
#include "ObjectRef.h"
#include "mean.h"

namespace NV {

// A Gaussian's covariance: sums of squares in accumulate mode (0), inverse
// variances once inverted (3).
class Covariance : public Object {
 protected:
   std::uint32_t dimension;
   mutable double determinant;
   mutable bool determinant_valid;
   int mode;
   int accum_count;

 public:
   enum { ACCUM = 0, INVERSE = 3 };

   explicit Covariance(int _dimension)
       : dimension(_dimension), determinant(0), determinant_valid(false), mode(ACCUM), accum_count(0) {}
   // A copy does not carry the source's frame count or determinant.
   Covariance(const Covariance &other)
       : Object(other), dimension(other.dimension), determinant(0), determinant_valid(false), mode(other.mode),
         accum_count(0) {}
   ~Covariance() override = default;

   virtual void accumFrame(const float *frame) = 0;
   virtual void accumFrame(const std::vector<float> &frame) = 0;
   virtual void compute_determinant() const = 0;
   virtual double mahalanobisDistance(const float *x, const double *mean) const = 0;
   virtual double &operator[](unsigned long i) = 0;
   virtual double &operator()(unsigned long i, unsigned long j) = 0;
   virtual void reset() = 0;
   virtual Covariance *copy() = 0;
   virtual void invert() = 0;
   virtual void processMean(RCPtr<Mean> mean) = 0;

   double getDeterminant() const {
      if (!determinant_valid) compute_determinant();
      return determinant;
   }
   unsigned int size() const { return dimension; }
   int getMode() const { return mode; }
   void setMode(int _mode) { mode = _mode; }
   int getAccum() const { return accum_count; }
};

// The only kind of covariance: the diagonal of the matrix.
class DiagonalCovariance : public Covariance {
 protected:
   std::vector<double> data;

 public:
   DiagonalCovariance() : Covariance(0) {}
   explicit DiagonalCovariance(int n) : Covariance(n), data(n, 0.0) {}
   DiagonalCovariance(const DiagonalCovariance &other) = default;
   ~DiagonalCovariance() override = default;

   void accumFrame(const float *frame) override;
   void accumFrame(const std::vector<float> &frame) override;
   void compute_determinant() const override;
   double mahalanobisDistance(const float *x, const double *mean) const override;
   // The diagonal has one element per row: (i, j) is element i for any j.
   double &operator[](unsigned long i) override { return data[i]; }
   double &operator()(unsigned long i, unsigned long) override { return data[i]; }
   const double *values() const { return data.data(); }
   void reset() override;
   Covariance *copy() override { return new DiagonalCovariance(*this); }
   void invert() override;
   void processMean(RCPtr<Mean> mean) override;

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
};

// The covariance factory the Gaussian and mixture constructors take.
Covariance *NewDiagonalCovariance(int dimension);

std::istream &operator>>(std::istream &in, DiagonalCovariance &cov);

}  // namespace NV

#endif
