#ifndef NV_REVMODEL_H
#define NV_REVMODEL_H

// The stereo reverberator: per channel eight lowpass-feedback combs in
// parallel and four all-passes in series, fed by the sum of both inputs. The
// right channel's delays are 23 samples longer than the left's, which
// decorrelates the two tails. Single precision throughout.

#include <array>

namespace NV {

// Tuning, on the settings scale the setters take.
inline constexpr float fixedgain = 0.015f;
inline constexpr float muted = 0.0f;
inline constexpr float scalewet = 3.0f;
inline constexpr float scaledry = 2.0f;
inline constexpr float scaledamp = 0.4f;
inline constexpr float scaleroom = 0.28f;
inline constexpr float offsetroom = 0.7f;
inline constexpr float freezemode = 0.5f;
inline constexpr float initialroom = 0.5f;
inline constexpr float initialdamp = 0.5f;
inline constexpr float initialwet = 1.0f / scalewet;
inline constexpr float initialdry = 0.0f;
inline constexpr float initialwidth = 1.0f;
inline constexpr float initialmode = 0.0f;

// Zeros and subnormals become 0, so decaying tails never run in subnormal
// arithmetic.
float flushToZero(float x);

// A delay line with feedback, in storage that the model owns.
class delayline {
 protected:
   float feedback = 0.0f;
   float *buffer = nullptr;
   int bufsize = 0;
   int bufidx = 0;

   // The sample leaving the line, flushed to zero.
   float leaving() const { return flushToZero(buffer[bufidx]); }
   // Stores the entering sample in its place and moves on.
   void enter(float x) {
      buffer[bufidx] = x;
      if (++bufidx >= bufsize) bufidx = 0;
   }

 public:
   void setbuffer(float *storage, int length) {
      buffer = storage;
      bufsize = length;
   }
   void mute();
   void setfeedback(float v) { feedback = v; }
   float getfeedback() const { return feedback; }
};

// Its output is fed back through a one-pole lowpass.
class comb : public delayline {
   float filterstore = 0.0f;
   float damp1 = 0.0f;
   float damp2 = 1.0f;

 public:
   void setdamp(float v) {
      damp1 = v;
      damp2 = 1.0f - v;
   }
   float getdamp() const { return damp1; }
   float process(float input);
};

class allpass : public delayline {
 public:
   float process(float input);
};

class revmodel {
 public:
   static constexpr int numcombs = 8;
   static constexpr int numallpasses = 4;
   static constexpr int stereospread = 23;
   static constexpr std::array<int, numcombs> combtuning{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
   static constexpr std::array<int, numallpasses> allpasstuning{556, 441, 341, 225};
   static constexpr int storageSize = 25450;

   revmodel();
   // The filters point into the model's own storage.
   revmodel(const revmodel &) = delete;
   revmodel &operator=(const revmodel &) = delete;

   // n samples, skip floats apart in all four arrays; nothing for n <= 0.
   void processreplace(const float *inputL, const float *inputR, float *outputL, float *outputR, long n,
                       int skip);
   // The same, adding to the outputs.
   void processmix(const float *inputL, const float *inputR, float *outputL, float *outputR, long n, int skip);

   // Silences the delay lines, except in freeze mode.
   void mute();
   void setroomsize(float v);
   float getroomsize() const;
   void setdamp(float v);
   float getdamp() const;
   void setwet(float v);
   float getwet() const;
   // Takes effect without update(): the dry level enters no derived value.
   void setdry(float v);
   float getdry() const;
   void setwidth(float v);
   float getwidth() const;
   void setmode(float v);
   float getmode() const;

 private:
   // Zero until the constructor's setters run: update() reads them all.
   float gain = 0.0f;
   float roomsize = 0.0f, roomsize1 = 0.0f;
   float damp = 0.0f, damp1 = 0.0f;
   float wet = 0.0f, wet1 = 0.0f, wet2 = 0.0f;
   float dry = 0.0f;
   float width = 0.0f;
   float mode = 0.0f;
   std::array<comb, numcombs> combL, combR;
   std::array<allpass, numallpasses> allpassL, allpassR;
   std::array<float, storageSize> storage{};

   void update();
   template <bool mix>
   void process(const float *inputL, const float *inputR, float *outputL, float *outputR, long n, int skip);
};

}  // namespace NV

#endif
