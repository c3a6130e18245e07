/*
 * Creates and releases the two FFTW plans and the buffers they are bound to, holding the planner
 * lock throughout.
 */
#include "loc_fft.h"

#include <mutex>
#include <new>

namespace NV {

namespace {

std::mutex &plannerLock() {
   static std::mutex lock;
   return lock;
}

}  // namespace

RealTransform::RealTransform(int _n, unsigned flags) : n(_n) {
   std::lock_guard<std::mutex> planning(plannerLock());
   time = fftwf_alloc_real(static_cast<std::size_t>(n));
   freq = fftwf_alloc_complex(static_cast<std::size_t>(bins()));
   forwardPlan = time && freq ? fftwf_plan_dft_r2c_1d(n, time, freq, flags) : nullptr;
   inversePlan = forwardPlan ? fftwf_plan_dft_c2r_1d(n, freq, time, flags) : nullptr;
   // inversePlan is made last and only if all before it succeeded, so testing it covers every
   // failure. The destructor does not run when a constructor throws, hence the release by hand.
   if (!inversePlan) {
      if (forwardPlan) fftwf_destroy_plan(forwardPlan);
      fftwf_free(freq);
      fftwf_free(time);
      throw std::bad_alloc();
   }
}

RealTransform::~RealTransform() {
   std::lock_guard<std::mutex> planning(plannerLock());
   fftwf_destroy_plan(inversePlan);
   fftwf_destroy_plan(forwardPlan);
   fftwf_free(freq);
   fftwf_free(time);
}

}  // namespace NV
