/*
 * Each step of process() sums both inputs into one scaled sample, runs it through the parallel
 * combs of both channels, passes each channel's sum through its all-passes in series and mixes the
 * two results with the dry signal. Apart from setdry, the setters store a scaled setting and call
 * update(), which derives the gains, feedback and damping that the filters and process() read. The
 * delay lines and comb filter states carry the tail from one call to the next, so the result does
 * not depend on how a stream is cut into blocks.
 */
#include "revmodel.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace NV {

float flushToZero(float x) {
   // The mask covers the exponent bits, which are all clear just for zeros and subnormals.
   // Negative zero becomes +0, while infinities and NaN pass unchanged.
   return (std::bit_cast<std::uint32_t>(x) & 0x7f800000u) == 0 ? 0.0f : x;
}

void delayline::mute() { std::fill(buffer, buffer + bufsize, 0.0f); }

float comb::process(float input) {
   // The slot is read before enter() overwrites it, so a sample comes out exactly bufsize calls
   // after it went in.
   const float output = leaving();
   // damp1 and damp2 add up to 1, so a constant signal passes the lowpass at full level and the
   // loop gain there is feedback.
   filterstore = flushToZero(output * damp2 + filterstore * damp1);
   enter(input + filterstore * feedback);
   return output;
}

float allpass::process(float input) {
   const float bufout = leaving();
   enter(input + bufout * feedback);
   return bufout - input;
}

// The combs need 2 * 11024 + 8 * 23 = 22232 floats and the all-passes 2 * 1563 + 4 * 23 = 3218,
// together 25450. take() checks no bounds, so a changed tuning has to fail here until storageSize
// follows.
static_assert([] {
   int total = 0;
   for (int length : revmodel::combtuning) total += 2 * length + revmodel::stereospread;
   for (int length : revmodel::allpasstuning) total += 2 * length + revmodel::stereospread;
   return total;
}() == revmodel::storageSize);

revmodel::revmodel() {
   // Storage in the order comb 1 left, comb 1 right, ..., all-pass 4 right.
   float *next = storage.data();
   auto take = [&next](int length) {
      float *at = next;
      next += length;
      return at;
   };
   for (int i = 0; i < numcombs; ++i) {
      combL[i].setbuffer(take(combtuning[i]), combtuning[i]);
      combR[i].setbuffer(take(combtuning[i] + stereospread), combtuning[i] + stereospread);
   }
   for (int i = 0; i < numallpasses; ++i) {
      allpassL[i].setbuffer(take(allpasstuning[i]), allpasstuning[i]);
      allpassR[i].setbuffer(take(allpasstuning[i] + stereospread), allpasstuning[i] + stereospread);
      allpassL[i].setfeedback(0.5f);
      allpassR[i].setfeedback(0.5f);
   }
   setwet(initialwet);
   setroomsize(initialroom);
   setdry(initialdry);
   setdamp(initialdamp);
   setwidth(initialwidth);
   setmode(initialmode);
   mute();
}

void revmodel::mute() {
   if (getmode() >= freezemode) return;
   for (int i = 0; i < numcombs; ++i) {
      combL[i].mute();
      combR[i].mute();
   }
   for (int i = 0; i < numallpasses; ++i) {
      allpassL[i].mute();
      allpassR[i].mute();
   }
}

template <bool mix>
void revmodel::process(const float *inputL, const float *inputR, float *outputL, float *outputR, long n,
                       int skip) {
   for (long k = 0; k < n; ++k) {
      // The inputs are summed, not averaged: 1 on both sides gives 2 * 0.015 = 0.03. In freeze
      // mode gain is 0.
      const float input = (*inputL + *inputR) * gain;
      float outL = 0.0f;
      float outR = 0.0f;
      for (int i = 0; i < numcombs; ++i) {
         outL += combL[i].process(input);
         outR += combR[i].process(input);
      }
      for (int i = 0; i < numallpasses; ++i) {
         outL = allpassL[i].process(outL);
         outR = allpassR[i].process(outR);
      }
      // Both results are computed before either is stored, so processing in place reads the inputs
      // of a step before overwriting them.
      const float left = outL * wet1 + outR * wet2 + *inputL * dry;
      const float right = outR * wet1 + outL * wet2 + *inputR * dry;
      if constexpr (mix) {
         *outputL += left;
         *outputR += right;
      } else {
         *outputL = left;
         *outputR = right;
      }
      inputL += skip;
      inputR += skip;
      outputL += skip;
      outputR += skip;
   }
}

void revmodel::processreplace(const float *inputL, const float *inputR, float *outputL, float *outputR, long n,
                              int skip) {
   process<false>(inputL, inputR, outputL, outputR, n, skip);
}

void revmodel::processmix(const float *inputL, const float *inputR, float *outputL, float *outputR, long n,
                          int skip) {
   process<true>(inputL, inputR, outputL, outputR, n, skip);
}

void revmodel::update() {
   // The two gains add up to wet: width 1 gives wet and 0, width 0.5 gives 0.75 and 0.25 of it,
   // width 0 gives half each.
   wet1 = wet * (width / 2.0f + 0.5f);
   wet2 = wet * ((1.0f - width) / 2.0f);
   if (mode >= freezemode) {
      // Feedback 1 without damping recirculates the combs at full level. roomsize and damp stay
      // stored, so leaving freeze mode brings them back.
      roomsize1 = 1.0f;
      damp1 = 0.0f;
      gain = muted;
   } else {
      roomsize1 = roomsize;
      damp1 = damp;
      gain = fixedgain;
   }
   for (int i = 0; i < numcombs; ++i) {
      combL[i].setfeedback(roomsize1);
      combR[i].setfeedback(roomsize1);
   }
   for (int i = 0; i < numcombs; ++i) {
      combL[i].setdamp(damp1);
      combR[i].setdamp(damp1);
   }
}

void revmodel::setroomsize(float v) {
   // Settings from 0 to 1 map to a comb feedback from 0.7 to 0.98, which stays below 1 so that the
   // tail decays.
   roomsize = v * scaleroom + offsetroom;
   update();
}
float revmodel::getroomsize() const { return (roomsize - offsetroom) / scaleroom; }

void revmodel::setdamp(float v) {
   damp = v * scaledamp;
   update();
}
float revmodel::getdamp() const { return damp / scaledamp; }

void revmodel::setwet(float v) {
   wet = v * scalewet;
   update();
}
float revmodel::getwet() const { return wet / scalewet; }

void revmodel::setdry(float v) { dry = v * scaledry; }
float revmodel::getdry() const { return dry / scaledry; }

void revmodel::setwidth(float v) {
   width = v;
   update();
}
float revmodel::getwidth() const { return width; }

void revmodel::setmode(float v) {
   mode = v;
   update();
}
float revmodel::getmode() const { return mode >= freezemode ? 1.0f : 0.0f; }

}  // namespace NV
