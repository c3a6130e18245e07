#ifndef NV_DSP_WINDOW_H
#define NV_DSP_WINDOW_H

#include <span>
#include <string>
#include <vector>

namespace NV::dsp {

// Two raised-cosine windows over the whole frame and two half slopes
// (HalfHanning falls from 1, HalfHanning2 rises from 0).
enum class WindowType { Hanning, Hamming, HalfHanning, HalfHanning2 };

inline constexpr WindowType kAllWindows[] = {WindowType::Hanning, WindowType::Hamming, WindowType::HalfHanning,
                                             WindowType::HalfHanning2};

// "HANNING", "HAMMING", "HALF_HANNING" or "HALF_HANNING2", case-sensitive;
// a name not among allowed is refused with "Unknown window type" and the
// allowed names, so that a caller taking fewer windows suggests only those.
WindowType windowTypeFromName(const std::string &name, std::span<const WindowType> allowed = kAllWindows);

// The name windowTypeFromName takes for type.
std::string windowName(WindowType type);

// Refuses the window name given with "Unknown window type", followed by the
// name and the names allowed.
[[noreturn]] void refuseWindowName(const std::string &given, std::span<const WindowType> allowed);

// The coefficients of a window of the given length. A symmetric window uses
// the denominator length - 1 and reaches its end value at the last element;
// a periodic one uses length and stops one step short. A symmetric window of
// length 1 is the single value 1.
std::vector<float> makeWindow(WindowType type, int length, bool symmetric);

// out[i] = frame[i] * window[i]; all three must have the same length.
void applyWindow(std::span<const float> frame, std::span<const float> window, std::span<float> out);

}  // namespace NV::dsp

#endif
