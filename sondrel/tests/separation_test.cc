/*
 * Checks the numeric parts of source separation without a node around them: the constants, the
 * post-filter, GeometricSeparator and the scaling by channel gains. In a frame, follow matches the
 * tracked sources to slots, separate fills their spectra, and synthesise turns one slot into
 * samples; the tests keep that order. A source holds the same slot number in the separator and in
 * its post-filter, so both have to move together when a slot closes. The last test runs the chain
 * on a mixture that a Python script writes, and the script measures the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <random>
#include <regex>
#include <sstream>
#include <vector>

#include "array_frames.h"
#include "channel_gains.h"
#include "loc_beam.h"
#include "nvtest.h"
#include "python_reference.h"
#include "sep_gss.h"

namespace NV {
namespace {

using namespace NV::test;

TEST(PostFilterConstants, QcurveAndGainFunction) {
   struct Case {
      float (*f)(float);
      float x;
      double want;
   };
   // The wanted qcurve values fit 1 / (1 + 0.1 / x^2), held finite at 0. The gain table has steps
   // of 0.5: 0.25 lies halfway between entries 0 and 1 and is interpolated, and 9.5 falls on entry
   // 19. The entry is divided by sqrt(x + 0.0001), so x = 0 gives 0.75008 / 0.01 = 75.008. From
   // 9.5 to 9.6 the gain drops to a flat 1.
   const Case cases[] = {
       {[](float x) { return qcurve(x); }, 0.0f, 1.0 / (1.0 + 1e14)},
       {[](float x) { return qcurve(x); }, 1.0f, 1.0 / 1.1},
       {[](float x) { return qcurve(x); }, 10.0f, 1.0 / 1.001},
       {hypergeom_gain_log, 0.0f, 75.008},
       {hypergeom_gain_log, 0.25f, (0.5 * 0.75008 + 0.5 * 0.9364) / std::sqrt(0.2501)},
       {hypergeom_gain_log, 9.5f, 3.08265 / std::sqrt(9.5001)},
       {hypergeom_gain_log, 9.6f, 1.0},
       {hypergeom_gain_log, 1000.0f, 1.0},
   };
   // The tolerance is relative above 1, so 75.008 may be off by 0.00015, and absolute below.
   for (const Case &c : cases) EXPECT_NEAR(c.f(c.x), c.want, 2e-6 * std::max(1.0, c.want)) << c.x;
}

TEST(PostFilterConstants, TablesAndLeakageInverse) {
   EXPECT_EQ(hypergeomGainTable[0], 0.75008f);
   EXPECT_EQ(hypergeomGainTable[20], 3.1627f);
   EXPECT_EQ(g_window[0], 0.000728f);
   EXPECT_EQ(g_window[14], 0.066667f);
   EXPECT_EQ(g_window[28], 0.000728f);
   for (int i = 0; i < 29; i++) {
      // The window is a Hann curve without its two zero ends. Dividing by 30 makes the 29 points
      // sum to 1, and the middle one is 2 / 30 = 0.066667.
      EXPECT_NEAR(g_window[i], (1.0 - std::cos(2.0 * M_PI * (i + 1) / 30.0)) / 30.0, 5e-7) << i;
      EXPECT_EQ(g_window[i], g_window[28 - i]) << i;
   }
   EXPECT_NEAR(std::accumulate(g_window.begin(), g_window.end(), 0.0), 1.0, 1e-5);
   // Both arrays are longer than their data, and the entries past the data must read as zero.
   for (int i : {21, 22, 23}) EXPECT_EQ(hypergeomGainTable[i], 0.0f);
   for (int i : {29, 30, 31}) EXPECT_EQ(g_window[i], 0.0f);
   // Q and P invert the matrix with 1 on the diagonal and 0.144 elsewhere.
   for (int n : {1, 2, 3, 5, 30}) {
      const LeakageInverse inv = LeakageInverse::of(n);
      // A row of the matrix times its own column of the inverse must give 1, and times another
      // column 0. For n = 2 that makes the diagonal 1 / (1 - 0.144^2) = 1.02117 and the other
      // entry -0.14705.
      EXPECT_NEAR(inv.diagonal + 0.144 * (n - 1) * inv.offDiagonal, 1.0, 1e-5) << n;
      EXPECT_NEAR(0.144 * inv.diagonal + inv.offDiagonal * (1.0 + 0.144 * (n - 2)), 0.0, 1e-5) << n;
   }
   EXPECT_EQ(LeakageInverse::of(1).diagonal, 1.0f);
}

// One slot through frames of the post-filter, every bin's Y = y.
struct OneSlotFrames {
   PostFilter filter{ReverbModel::of(0.2f, 0.4f)};
   std::vector<Complex> Y;

   OneSlotFrames(Complex y, float channelNoise, int frames = 1) : Y(separationTableBins * separationSlots) {
      filter.openSlot(0);
      // startNoise takes the channels' summed noise and their number, so eight equal channels pass
      // 8 x channelNoise.
      for (int k = 0; k < separatedBins; k++) filter.startNoise(0, k, 8 * channelNoise, 8);
      for (int count = 0; count < frames; count++) next(y, count);
   }

   void next(Complex y, int count) {
      filter.beginFrame(1);
      for (int k = 0; k < separatedBins; k++) {
         // finishFrame multiplies the gains into Y, so the input has to be written again for each
         // frame.
         Y[k * separationSlots] = y;
         // Y holds one row of slots per bin, so the pointer leads to this bin's slots.
         filter.observeBin(k, 1, &Y[k * separationSlots]);
      }
      filter.finishFrame(1, count, Y);
   }
};

TEST(PostFilter, FirstFrameOfASlot) {
   // One slot: no other source leaks into it, so only the 0.144 floor and
   // the noise count.
   const Complex y(300.0f, 400.0f);
   const OneSlotFrames f(y, 1000.0f);
   const PostFilterSlot &s = f.filter.slot(0);
   // The first estimate is 1.4 / N^2 times the summed noise: 1.4 / 64 x 8000 = 175.
   const float noise = 1.4f / 64.0f * 8000.0f;
   for (int k : {0, 50, 168}) {
      // A new slot starts from zero power, so the first frame brings in only its share of 0.7: 0.7
      // x (300^2 + 400^2) = 175000.
      EXPECT_FLOAT_EQ(s.outputPower[k], 0.7f * 250000.0f);
      // 250000 / (0.144 + 175 + 1) - 1 = 1418.3; eta turns that into 70.9, and the smoothing share
      // of 0.3 leaves 21.3.
      const float post = 250000.0f / (0.144f + noise + 1.0f) - 1.0f;
      EXPECT_FLOAT_EQ(s.posterioriSnr[k], post) << k;
      // No speech power yet and a previous SNR of 0: eta is 0.05.
      EXPECT_FLOAT_EQ(s.prioriSnr[k], 0.05f * post) << k;
      EXPECT_FLOAT_EQ(s.smoothedPrioriSnr[k], 0.3f * 0.05f * post) << k;
      EXPECT_GT(s.speechPower[k], 0.0f) << k;
   }
   // The gain never goes above 1 nor below 0.1, and bin 169 gets none.
   for (int k = 0; k < postFilterGainBins; k++) {
      EXPECT_LE(std::abs(f.Y[k * separationSlots]), std::abs(y) * 1.0001f) << k;
      EXPECT_GE(std::abs(f.Y[k * separationSlots]), std::abs(y) * 0.0999f) << k;
   }
   // Bin 169 is observed like the others but lies past postFilterGainBins, so its value comes
   // through unchanged.
   EXPECT_EQ(f.Y[169 * separationSlots], y);
}

TEST(PostFilter, MinimumSearchRestartsEveryFortyFrames) {
   // A steady bin far above the first noise estimate: the noise follows it
   // only once a window has ended with its minimum (frame 40).
   const Complex y(300.0f, 400.0f);
   // The constructor runs counts 0 to 39; count 40 is run by hand below so that both sides of the
   // restart can be seen.
   OneSlotFrames f(y, 1.0f, 40);
   const PostFilterSlot &s = f.filter.slot(0);
   const float first = 1.4f / 64.0f * 8.0f;
   EXPECT_EQ(s.minimumPower[50], 0.0f);
   EXPECT_FLOAT_EQ(s.noise[50], first);
   f.next(y, 40);
   EXPECT_GT(s.minimumPower[50], 0.0f);
   // 0.9 x 0.175 + 0.14 x 250000 = 35000.16, so a single frame lifts the noise from almost
   // nothing.
   EXPECT_FLOAT_EQ(s.noise[50], 0.9f * first + 0.14f * 250000.0f);
   // Bins 0, 168 and 169 keep their first estimate.
   for (int k : {0, 168, 169}) EXPECT_FLOAT_EQ(s.noise[k], first) << k;
}

TEST(PostFilter, GainsFollowTheSignalToNoiseRatio) {
   const Complex y(300.0f, 400.0f);
   // The noise starts at 1.75 for the loud slot and at 175000 for the drowned one, against a power
   // of 250000. The first keeps nearly its whole level; the second falls to about the lowest gain,
   // 0.1.
   const OneSlotFrames loud(y, 10.0f), drowned(y, 1e6f);
   EXPECT_GT(std::abs(loud.Y[80 * separationSlots]), 0.9f * std::abs(y));
   EXPECT_NEAR(std::abs(drowned.Y[80 * separationSlots]), 0.1f * std::abs(y), 0.01f * std::abs(y));
}

constexpr int kSepLength = 512;

std::unique_ptr<GeometricSeparator> cubeSeparator() {
   // FFTW_ESTIMATE picks a plan without timing trial runs, which keeps the tests quick to start.
   auto g = std::make_unique<GeometricSeparator>(kSepLength, kDelayFactor, ReverbModel::of(0.2f, 0.4f), FFTW_ESTIMATE);
   // The array comes first, since the delays that follow works out depend on where the microphones
   // are.
   g->setArray(cubeArray());
   return g;
}

std::vector<TrackedSource> trackedIds(std::initializer_list<int> ids) {
   std::vector<TrackedSource> out;
   for (int id : ids) {
      const float az = 0.7f * static_cast<float>(id);
      out.push_back({id, {std::cos(az), std::sin(az), 0.0f}});
   }
   return out;
}

// One frame of white spectra and flat noise on eight channels.
struct WhiteSpectra {
   std::vector<std::vector<Complex>> x;
   std::vector<std::vector<float>> noise;
   // The spans point into x and noise. A copy of the struct would still refer to the buffers of
   // the one it came from, so build it where it is used.
   std::vector<std::span<const Complex>> xs;
   std::vector<std::span<const float>> noises;

   explicit WhiteSpectra(unsigned seed, int channels = arrayMics, int bins = kSepLength / 2 + 1, int noiseBins = 257) {
      std::mt19937 rng(seed);
      std::normal_distribution<float> g(0.0f, 1000.0f);
      for (int m = 0; m < channels; m++) {
         x.emplace_back(bins);
         for (Complex &v : x.back()) v = {g(rng), g(rng)};
         noise.emplace_back(noiseBins, 100.0f);
      }
      for (int m = 0; m < channels; m++) {
         xs.emplace_back(x[m]);
         noises.emplace_back(noise[m]);
      }
   }
};

TEST(Separation, SilentBins) {
   const auto held = cubeSeparator();
   GeometricSeparator &g = *held;
   std::ostringstream log;
   g.follow(trackedIds({3, 4}), arrayMics, log);
   std::vector<float> samples(kSepLength / 2);
   for (int count = 0; count < 3; count++) {
      const WhiteSpectra frame(count);
      g.separate(frame.xs, frame.noises, count);
      for (int k = GeometricSeparator::maxBin + 1; k <= kSepLength / 2; k++) EXPECT_EQ(g.separated(k, 0), Complex{}) << k;
      EXPECT_NE(g.separated(GeometricSeparator::maxBin, 0), Complex{});
      // Bins below firstSoundingBin still hold values after separate; synthesise is what clears
      // them in the stored spectrum, so this check has to come before it.
      EXPECT_NE(g.separated(0, 1), Complex{});
      g.synthesise(0, samples);
      g.synthesise(1, samples);
      for (int k = 0; k < GeometricSeparator::firstSoundingBin; k++) EXPECT_EQ(g.separated(k, 1), Complex{}) << k;
   }
}

TEST(Separation, FreshSlotStartsFromTheSteeringVector) {
   const auto held = cubeSeparator();
   GeometricSeparator &g = *held;
   std::ostringstream log;
   const std::vector<TrackedSource> above{{7, {0.0f, 0.0f, 1.0f}}};
   g.follow(above, arrayMics, log);
   EXPECT_EQ(log.str(), "Created source 7 with id 0\n");
   // Straight above the cube: the top four microphones are equally near.
   const SeparationSlot &slot = g.slot(0);
   // m & 4 is 0 for microphones 0 to 3 and 4 for the rest, so a microphone is compared with the
   // first of its own layer.
   for (int m = 1; m < arrayMics; m++)
      EXPECT_FLOAT_EQ(slot.delays[m], slot.delays[m & 4]) << m;
   EXPECT_NEAR(slot.delays[4] - slot.delays[0], 40.0f * kDelayFactor, 1e-3);
   // With no spectrum energy both adaptation steps leave little, so the
   // weights start at 0.8 / N times the steering vector at each bin.
   std::vector<std::vector<Complex>> zeros(arrayMics, std::vector<Complex>(257));
   std::vector<std::vector<float>> noise(arrayMics, std::vector<float>(257, 1.0f));
   std::vector<std::span<const Complex>> xs(zeros.begin(), zeros.end());
   std::vector<std::span<const float>> ns(noise.begin(), noise.end());
   g.separate(xs, ns, 0);
   EXPECT_FLOAT_EQ(g.postFilter().slot(0).noise[0], 1.4f / 64.0f * 8.0f);
   const float d = slot.delays[5];
   const float a = 1.0f + d / 200.0f;
   for (int k : {0, 1, 60}) {
      const Complex w = slot.demixing[k * arrayMics + 5];
      // The size is 0.1 x (1 + d / 200) and the phase turns by -2 pi d / 512 per bin. Bin 0
      // therefore tests the size alone, while at bin 60 an error in d shows sixty times as
      // strongly in the phase as at bin 1.
      const std::complex<double> want = std::polar(0.8 / 8.0 * a, -2.0 * M_PI * k * d / kSepLength);
      // One geometric step of 2 mu / N has already pulled the weight.
      EXPECT_NEAR(std::abs(w), std::abs(want), 0.05 * std::abs(want)) << k;
      EXPECT_NEAR(std::arg(w), std::arg(want), 1e-3) << k;
   }
}

// Three slots (ids 10, 11, 12) after one frame and its synthesis.
std::unique_ptr<GeometricSeparator> threeSlots() {
   auto g = cubeSeparator();
   std::ostringstream log;
   g->follow(trackedIds({10, 11, 12}), arrayMics, log);
   // The fixed seed gives two calls the same state, which RemovedSlotsCompactTheOthers needs for
   // its exact comparisons.
   const WhiteSpectra frame(1);
   g->separate(frame.xs, frame.noises, 0);
   std::vector<float> samples(kSepLength / 2);
   // Synthesising fills the overlap of each slot, so a move that left it behind would show.
   for (int s = 0; s < 3; s++) g->synthesise(s, samples);
   return g;
}

TEST(Separation, RemovedSlotsCompactTheOthers) {
   struct Kept {
      std::array<float, arrayMics> delays;
      std::vector<Complex> demixing;
      std::vector<float> overlap, noise, prioriSnr;
   };
   std::vector<Kept> before;
   {
      // The state is copied out, since g ends with this block.
      const auto g = threeSlots();
      for (int s = 0; s < 3; s++)
         before.push_back({g->slot(s).delays, g->slot(s).demixing, g->slot(s).overlap, g->postFilter().slot(s).noise,
                           g->postFilter().slot(s).prioriSnr});
   }
   struct Case {
      std::vector<TrackedSource> listed;
      std::vector<int> ids;   // slot order afterwards
      std::vector<int> from;  // the slot each came from, -1 for a new one
      std::string said;
   };
   // 12 stands before 11, and 11 comes twice: neither the order nor a repeat may change the slots
   // of sources already held.
   const std::vector<TrackedSource> listed12and11 = {trackedIds({12})[0], trackedIds({11})[0], trackedIds({11})[0]};
   // Slots close from the highest down, so the lower ones have not moved when their own message is
   // printed. New sources open before old ones close: 13 takes slot 3, then slots 1 and 0 go,
   // which leaves 12 in slot 0 and 13 in slot 1.
   const Case cases[] = {
       {trackedIds({11, 12}), {11, 12}, {1, 2}, "removing source 0 (id 10)\n"},
       {listed12and11, {11, 12}, {1, 2}, "removing source 0 (id 10)\n"},
       {trackedIds({10}), {10}, {0}, "removing source 2 (id 12)\nremoving source 1 (id 11)\n"},
       {trackedIds({12, 13}), {12, 13}, {2, -1},
        "Created source 13 with id 3\nremoving source 1 (id 11)\nremoving source 0 (id 10)\n"},
   };
   for (const Case &c : cases) {
      const auto h = threeSlots();
      std::ostringstream said;
      h->follow(c.listed, arrayMics, said);
      EXPECT_EQ(said.str(), c.said);
      // Stops on a wrong count, before the loop reads slots that are not open.
      ASSERT_EQ(h->sources(), static_cast<int>(c.ids.size()));
      for (std::size_t i = 0; i < c.ids.size(); i++) {
         const int s = static_cast<int>(i);
         EXPECT_EQ(h->slot(s).sourceId, c.ids[i]);
         if (c.from[i] < 0) {
            // A new source has no earlier state to compare with. Its slot must be blank instead,
            // even after moving down from slot 3.
            EXPECT_FALSE(h->slot(s).initialised);
            EXPECT_EQ(h->postFilter().slot(s).noise, std::vector<float>(separationTableBins));
            EXPECT_EQ(h->slot(s).overlap, std::vector<float>(separationTableBins - 1));
            continue;
         }
         const Kept &k = before[static_cast<std::size_t>(c.from[i])];
         // The delays are recomputed from the same directions.
         EXPECT_EQ(h->slot(s).delays, k.delays);
         EXPECT_EQ(h->slot(s).demixing, k.demixing);
         EXPECT_EQ(h->slot(s).overlap, k.overlap);
         EXPECT_EQ(h->postFilter().slot(s).noise, k.noise);
         EXPECT_EQ(h->postFilter().slot(s).prioriSnr, k.prioriSnr);
      }
   }
}

TEST(Separation, RefusesWhatTheTablesCannotHold) {
   for (int length : {GeometricSeparator::minLength - 1, GeometricSeparator::maxLength + 1})
      EXPECT_EQ(thrownMessage([&] { GeometricSeparator g(length, kDelayFactor, ReverbModel::of(0.2f, 0.4f)); }),
                "LENGTH is " + std::to_string(length) + ", outside 338 to 1024");
   struct Case {
      WhiteSpectra frame;
      // The number of noise spans handed over, which lets a row offer 7 of its 8 channels.
      std::size_t noises;
      std::string message;
   };
   // A spectrum must have exactly 512 / 2 + 1 = 257 bins, while noise needs only the first 170;
   // 169 is one short of that.
   const Case cases[] = {
       {WhiteSpectra(1, 9), 9, "INPUT holds 9 channels, not 1 to 8"},
       {WhiteSpectra(1, 0), 0, "INPUT holds 0 channels, not 1 to 8"},
       {WhiteSpectra(1), 7, "NOISE holds 7 channels, fewer than INPUT's 8"},
       {WhiteSpectra(1, 8, 169), 8, "the spectrum of channel 0 has 169 bins, not 257"},
       {WhiteSpectra(1, 8, 257, 169), 8, "the noise of channel 0 has 169 bins, fewer than 170"},
   };
   for (const Case &c : cases) {
      const auto g = cubeSeparator();
      std::ostringstream log;
      g->follow(trackedIds({1}), arrayMics, log);
      const std::span<const std::span<const float>> noises(c.frame.noises.data(), c.noises);
      EXPECT_EQ(thrownMessage([&] { g->separate(c.frame.xs, noises, 0); }), c.message);
   }
}

TEST(Separation, ThirtyFirstSourceIsSkipped) {
   const auto held = cubeSeparator();
   GeometricSeparator &g = *held;
   std::vector<TrackedSource> many;
   // Ids 100 to 130 share one direction. The first thirty fill slots 0 to 29, and 130 finds none.
   for (int id = 0; id < 31; id++) many.push_back({100 + id, {1.0f, 0.0f, 0.0f}});
   std::ostringstream log;
   g.follow(many, arrayMics, log);
   EXPECT_EQ(g.sources(), 30);
   EXPECT_NE(log.str().find("SeparGSS: no slot left for source 130, skipped\n"), std::string::npos) << log.str();
   const WhiteSpectra frame(2);
   g.separate(frame.xs, frame.noises, 0);
   EXPECT_EQ(g.slot(29).sourceId, 129);
}

TEST(ChannelGains, ScalesEachChannel) {
   const std::vector<float> in{1, 1, 1, 1, 1}, gains{1, 2};
   std::vector<float> out(5);
   equaliseGains(in, gains, out);
   EXPECT_EQ(out, (std::vector<float>{1, 2, 1, 2, 1}));
}

// Two talkers 90 degrees apart (separate_check.py), localised by the
// beamformer's spectra and separated towards their true directions: each
// separated signal gains at least 6 dB of SIR over microphone 0, and the
// post-filter's gains add at least 2 dB more.
TEST(SeparationSir, TwoTalkersNinetyDegreesApart) {
   const TempDir scratch;
   pythonOutput("separate_check.py", "record " + scratch / "");
   const std::vector<float> mixture = readArray<float>(scratch / "mixture.f32");
   std::vector<TrackedSource> talkers;
   {
      std::istringstream text(fileContents(scratch / "talkers.txt"));
      // A record begins with an id. Azimuth and elevation are read only to get past them; the
      // vector is what is kept.
      for (int id; text >> id;) {
         float az, el, x, y, z;
         text >> az >> el >> x >> y >> z;
         talkers.push_back({id, {x, y, z}});
      }
   }
   ASSERT_EQ(talkers.size(), 2u);
   const float rate = 16000.0f;
   // Samples per centimetre: 16000 / 34300 = 0.466, so 40 cm makes about 18.7 samples.
   const float delayFactor = rate / (343.0f * 100.0f);
   const MicArray mics = centredArray(cuboidPositions());
   BeamAnalysis analysis(kSepLength, delayFactor, ReverbModel::of(0.2f, 0.4f), FFTW_ESTIMATE);
   analysis.setArray(mics);
   std::vector<std::unique_ptr<GeometricSeparator>> runs;
   // Run 0 has the gains on and run 1 has them off. Both get the same spectra and noise, so the
   // gains alone make the difference between them.
   for (bool gains : {true, false}) {
      runs.push_back(std::make_unique<GeometricSeparator>(kSepLength, delayFactor, ReverbModel::of(0.2f, 0.4f),
                                                          FFTW_ESTIMATE));
      runs.back()->setArray(mics);
      runs.back()->postFilterGains = gains;
   }
   const int hop = kSepLength / 2;
   // The mixture interleaves its channels. 16000 samples per microphone would give (16000 - 512) /
   // 256 = 60 frames, which keeps the last one inside the recording.
   const int frames = static_cast<int>(mixture.size() / arrayMics - kSepLength) / hop;
   std::vector<std::vector<float>> out(4, std::vector<float>(static_cast<std::size_t>(frames * hop)));
   std::vector<float> samples(hop);
   for (int count = 0; count < frames; count++) {
      // correlate has to come first in a frame, since the spectra and noise gathered below are
      // read from analysis after it.
      analysis.correlate(std::span<const float>(mixture).subspan(count * hop * arrayMics, kSepLength * arrayMics), count);
      std::vector<std::span<const Complex>> xs;
      std::vector<std::span<const float>> ns;
      for (int m = 0; m < arrayMics; m++) {
         xs.emplace_back(analysis.channel(m).spectrum);
         ns.emplace_back(analysis.channel(m).noise);
      }
      for (std::size_t r = 0; r < runs.size(); r++) {
         std::ostringstream log;
         runs[r]->follow(talkers, arrayMics, log);
         runs[r]->separate(xs, ns, count);
         for (int s = 0; s < 2; s++) {
            runs[r]->synthesise(s, samples);
            // One synthesis gives one hop, written at the frame's own place. The index 2 * r + s
            // matches the order of names below.
            std::copy(samples.begin(), samples.end(), out[2 * r + s].begin() + count * hop);
         }
      }
   }
   const char *names[] = {"on0.f32", "on1.f32", "off0.f32", "off1.f32"};
   for (int i = 0; i < 4; i++) writeArray(scratch / names[i], out[i]);
   // The weights settle within the first second and a half.
   const std::string start = std::to_string(static_cast<int>(1.5f * rate));
   const std::string with = pythonOutput("separate_check.py", "measure " + scratch / "" + " " + start + " " +
                                                                  scratch / names[0] + " " + scratch / names[1]);
   const std::string without = pythonOutput("separate_check.py", "measure " + scratch / "" + " " + start + " " +
                                                                     scratch / names[2] + " " + scratch / names[3]);
   // Groups 2 and 3 are the ratios at microphone 0 and after separation. The talker's number is
   // not used, so results are taken in the order printed.
   const std::regex line(R"(talker (\d): microphone 0 (\S+) dB, separated (\S+) dB)");
   auto sirs = [&](const std::string &text) {
      std::vector<std::pair<double, double>> found;
      for (std::sregex_iterator i(text.begin(), text.end(), line), end; i != end; ++i)
         found.emplace_back(std::stod((*i)[2]), std::stod((*i)[3]));
      return found;
   };
   const auto on = sirs(with), off = sirs(without);
   // Lines that do not match the pattern yield no entry; stopping here keeps the loop below from
   // reading past the end.
   ASSERT_EQ(on.size(), 2u) << with;
   ASSERT_EQ(off.size(), 2u) << without;
   for (int s = 0; s < 2; s++) {
      // Separation without gains is held against the microphone, and the gains against that
      // separation, so a strong post-filter cannot hide weak weights.
      EXPECT_GE(off[s].second - off[s].first, 6.0) << without;
      EXPECT_GE(on[s].second - off[s].second, 2.0) << with << without;
   }
   std::cout << with << without;
}

}  // namespace
}  // namespace NV
