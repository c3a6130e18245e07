#ifndef NV_DSP_MEL_H
#define NV_DSP_MEL_H

#include <span>
#include <vector>

#include "dsp_cosine.h"
#include "dsp_window.h"

namespace NV::dsp {

// mel(f) = 1000 ln(1 + f/700) / ln(1 + 1000/700), with the single-precision
// steps of the filter placement; 1000 Hz is 1000 mel.
float hzToMel(float hz);

// Where the triangular filters of a bank lie, in bins of a spectrum of
// `bins` values spanning 0 to sampling/2. The bank is refused unless
// 0 <= low < high <= sampling/2, sampling > 0, bins >= 1 and filters >= 1.
struct MelBankParams {
   int bins;
   int filters;
   int sampling;
   int low;
   int high;
};

// The filters+2 boundary bins: filter g rises from b[g] to b[g+1] and falls
// to b[g+2]. Each is the bin of an evenly spaced mel value, rounded half up.
std::vector<int> melBoundaries(const MelBankParams &params);

// The two weight layouts in use. Mel: the peak opens the falling slope and a
// trailing zero stands for bin b[g+2]. Mfcc: the peak closes the rising
// slope, no trailing zero.
enum class MelLayout { Mel, Mfcc };

struct MelFilter {
   int start;  // spectrum position of weights[0]
   std::vector<float> weights;
};

std::vector<MelFilter> makeMelFilterBank(const MelBankParams &params, MelLayout layout);

// energies[g] = sum_j spectrum[start_g + j] * weights_g[j], single precision,
// in order of j; positions outside the spectrum contribute nothing.
// energies.size() must equal the number of filters.
void applyMelFilterBank(const std::vector<MelFilter> &bank, std::span<const float> spectrum,
                        std::span<float> energies);

// The windows MfccAnalyser accepts.
inline constexpr WindowType kMfccWindows[] = {WindowType::Hanning, WindowType::Hamming};

// Mel-frequency cepstral coefficients of raw frames: periodic window, real
// DFT, power spectrum, a Mfcc-layout mel bank of `coefficients` filters over
// its frameLength/2 bins, ln(FLT_MIN + energy), and the type-II DCT scaled
// by sqrt(2/frameLength). Only Hanning and Hamming windows are accepted
// ("Unknown window type"). Work arrays are kept, so one object serves one
// caller at a time.
class MfccAnalyser {
 public:
   MfccAnalyser(int frameLength, int coefficients, WindowType window, int sampling, int low,
                int high);
   int frameLength() const { return static_cast<int>(win.size()); }
   int coefficients() const { return static_cast<int>(bank.size()); }
   const std::vector<float> &window() const { return win; }
   const std::vector<MelFilter> &filters() const { return bank; }
   // ln(FLT_MIN + energy) of each band of the frame computed last.
   const std::vector<float> &logBandEnergies() const { return logEnergies; }
   // frame must hold exactly frameLength values, out exactly coefficients.
   void compute(std::span<const float> frame, std::span<float> out);

 private:
   std::vector<float> win;
   std::vector<MelFilter> bank;
   FastDct dct;
   std::vector<float> windowed, spectrum, power, logEnergies;
};

}  // namespace NV::dsp

#endif
