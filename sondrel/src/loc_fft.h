#ifndef NV_LOC_FFT_H
#define NV_LOC_FFT_H

#include <fftw3.h>

#include <complex>
#include <span>

namespace NV {

// A real transform of length n and its inverse, planned once, sharing one
// time buffer of n floats and one frequency buffer of n/2 + 1 bins. Neither
// direction is normalised. FFTW's planner is not thread-safe, and documents
// start on threads of their own: every plan is made and destroyed under one
// process-wide lock.
class RealTransform {
   int n;
   float *time;
   fftwf_complex *freq;
   fftwf_plan forwardPlan;
   fftwf_plan inversePlan;

 public:
   // flags: FFTW's planning flags. The nodes estimate: patient planning cost
   // a document 0.7 s of processor time before its first frame, to save a
   // few percent of transforms that are a small part of a frame's work.
   explicit RealTransform(int n, unsigned flags = FFTW_ESTIMATE);
   ~RealTransform();
   RealTransform(const RealTransform &) = delete;
   RealTransform &operator=(const RealTransform &) = delete;

   int length() const { return n; }
   int bins() const { return n / 2 + 1; }
   std::span<float> timeSide() { return {time, static_cast<std::size_t>(n)}; }
   std::span<std::complex<float>> frequencySide() {
      return {reinterpret_cast<std::complex<float> *>(freq), static_cast<std::size_t>(bins())};
   }
   // Time side to frequency side.
   void forward() { fftwf_execute(forwardPlan); }
   // Frequency side to time side; the frequency side is overwritten.
   void inverse() { fftwf_execute(inversePlan); }
};

}  // namespace NV

#endif
