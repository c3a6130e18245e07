#include "dsp_window.h"

#include <cmath>
#include <numbers>

#include "dsp_check.h"

namespace NV::dsp {

WindowType windowTypeFromName(const std::string &name) {
   if (name == "HANNING") return WindowType::Hanning;
   if (name == "HAMMING") return WindowType::Hamming;
   if (name == "HALF_HANNING") return WindowType::HalfHanning;
   if (name == "HALF_HANNING2") return WindowType::HalfHanning2;
   refuse("Unknown window type");
}

std::vector<float> makeWindow(WindowType type, int length, bool symmetric) {
   require(length >= 0 && length <= kMaxLength, "window length out of range");
   std::vector<float> w(static_cast<std::size_t>(length));
   // 0/0 would make the one coefficient NaN; the window of one point is flat.
   if (symmetric && length == 1) {
      w[0] = 1.0f;
      return w;
   }
   const double d = symmetric ? length - 1 : length;
   constexpr double pi = std::numbers::pi;
   for (int i = 0; i < length; ++i) {
      double v = 0.0;
      switch (type) {
         case WindowType::Hanning: v = 0.5 - 0.5 * std::cos((i * 2.0 * pi) / d); break;
         case WindowType::Hamming: v = 0.54 - 0.46 * std::cos((i * 2.0 * pi) / d); break;
         case WindowType::HalfHanning: v = 0.5 + 0.5 * std::cos((i * pi) / d); break;
         case WindowType::HalfHanning2: v = 0.5 - 0.5 * std::cos((i * pi) / d); break;
      }
      w[i] = static_cast<float>(v);
   }
   return w;
}

void applyWindow(std::span<const float> frame, std::span<const float> window, std::span<float> out) {
   require(frame.size() == window.size() && out.size() == window.size(),
           "frame, window and output lengths differ");
   for (std::size_t i = 0; i < window.size(); ++i) out[i] = frame[i] * window[i];
}

}  // namespace NV::dsp
