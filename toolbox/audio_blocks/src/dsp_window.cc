/*
 * Builds raised-cosine window coefficients, applies them to frames and translates between window
 * types and their names. windowName holds the spellings, and both the lookup and the refusal
 * message go through it, so the names accepted and the names suggested agree.
 */
#include "dsp_window.h"

#include <cmath>
#include <iterator>
#include <numbers>

#include "dsp_check.h"

namespace NV::dsp {

std::string windowName(WindowType type) {
   switch (type) {
      case WindowType::Hanning: return "HANNING";
      case WindowType::Hamming: return "HAMMING";
      case WindowType::HalfHanning: return "HALF_HANNING";
      case WindowType::HalfHanning2: return "HALF_HANNING2";
   }
   // Reached for a value outside the enumerators.
   return "";
}

WindowType windowTypeFromName(const std::string &name, std::span<const WindowType> allowed) {
   for (WindowType type : allowed)
      if (name == windowName(type)) return type;
   // Does not return, so no value is needed after it.
   refuseWindowName(name, allowed);
}

void refuseWindowName(const std::string &given, std::span<const WindowType> allowed) {
   std::string names;
   for (std::size_t k = 0; k < allowed.size(); ++k) {
      // Three names read as "HANNING, HAMMING or HALF_HANNING".
      if (k > 0) names += k + 1 == allowed.size() ? " or " : ", ";
      names += windowName(allowed[k]);
   }
   refuse("Unknown window type: '" + given + "'; the names allowed are " + names);
}

std::vector<float> makeWindow(WindowType type, int length, bool symmetric) {
   // Checked before the cast below, which would turn a negative length into a huge size.
   require(length >= 0 && length <= kMaxLength, "window length out of range");
   std::vector<float> w(static_cast<std::size_t>(length));
   // 0/0 would make the one coefficient NaN; the window of one point is flat.
   if (symmetric && length == 1) {
      w[0] = 1.0f;
      return w;
   }
   // w[i] = offset + gain cos(turns pi i / d)
   struct Shape {
      double offset, gain, turns;
   };
   // Indexed by the value of WindowType, so the rows must keep the order of its enumerators.
   static constexpr Shape shapes[] = {
       {0.5, -0.5, 2.0},    // Hanning
       {0.54, -0.46, 2.0},  // Hamming
       {0.5, 0.5, 1.0},     // HalfHanning
       {0.5, -0.5, 1.0},    // HalfHanning2
   };
   const auto index = static_cast<std::size_t>(type);
   require(index < std::size(shapes), "Unknown window type");
   const Shape &shape = shapes[index];
   // A periodic Hanning window of length 4 divides by 4 and gives 0, 0.5, 1, 0.5; a symmetric one
   // of length 5 also divides by 4 and adds the closing 0. For length 0 the loop does not run, so
   // d is not used.
   const double d = symmetric ? length - 1 : length;
   for (int i = 0; i < length; ++i)
      w[i] = static_cast<float>(shape.offset +
                                shape.gain * std::cos((i * shape.turns * std::numbers::pi) / d));
   return w;
}

void applyWindow(std::span<const float> frame, std::span<const float> window,
                 std::span<float> out) {
   require(frame.size() == window.size() && out.size() == window.size(),
           "frame, window and output lengths differ");
   // Element i depends on position i alone, so out may be the same storage as frame.
   for (std::size_t i = 0; i < window.size(); ++i) out[i] = frame[i] * window[i];
}

}  // namespace NV::dsp
