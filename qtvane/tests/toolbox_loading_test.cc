/*
 * Loads the audio toolbox into the running process and checks what it adds to the node registry.
 * The registry is shared by the whole process, so the test notes its length before the scan and
 * looks only at the entries appended after it. Those names are then compared with a fixed list,
 * checked for having no XPM, and matched against the descriptors scanned from the same folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Node.h"
#include "QtDLManager.h"
#include "UINodeRepository.h"

using namespace NV;

// The runner loads the audio toolbox as it loads every toolbox: the plug-in
// registers its 77 types, in the order its sources are linked, each with a
// descriptor that agrees with it.
TEST(ToolboxLoading, TheAudioToolboxRegistersItsTypesInLinkOrder) {
   const std::size_t before = Node::nodeTypesInRegistrationOrder().size();
   QtDLManager::instance()->scanDL(AUDIO_TOOLBOX_DIR);
   // Stops here if a library failed to load, since the comparisons below would then show only the
   // consequences.
   ASSERT_EQ(QtDLManager::getFailedLibraries().size(), 0);
   const std::vector<std::string> after = Node::nodeTypesInRegistrationOrder();
   // Skips the types registered earlier: with 5 before the scan and 82 after, the slice holds the
   // last 77.
   const std::vector<std::string> added(after.begin() + static_cast<std::ptrdiff_t>(before), after.end());
   const std::vector<std::string> linkOrder{
       "GCMS",          "GCMS2",        "Sync",          "FFT",          "PS",           "Mel",
       "Window",        "DCT",          "Select",        "TimeFilter",   "Log",          "Exp",
       "Abs",           "Entropy",      "OverlapAndAdd", "Gain",         "IIR",          "UpSample",
       "DownSample",    "FIR",          "LPC2PS",        "LPC",          "PS2LPC",       "LPFilter",
       "MFCC",          "FDSaveFrame",  "AudioStream",   "TimeAutocorr", "HistoVect",    "Dist",
       "ArgMax",        "IDCT",         "CMS",           "LTP",          "LTF",          "ILTF",
       "CGain",         "Autocor",      "Overlap",       "Amplitude",    "MergeChannels", "SeparChannels",
       "Sqrt",          "Poly",         "MDCT",          "Pow",          "TimeEntropy",  "SmoothAdd",
       "Concatenate",   "Normalize",    "Index2Vector",  "BWExpan",      "TimeMedian",   "NLMS",
       "RMS",           "PackFrames",   "RFFT",          "Conj",         "IRFFT",        "SampleDelay",
       "FFTFlip",       "Reframe",      "DTMF",          "FrameLabel",   "ZCrossing",    "Floor",
       "Noise",         "WriteAudio",   "OffsetMatrix",  "StopRecord",   "FLog",         "CovarianceAccum",
       "Sort",          "LSP2LPC",      "LPC2LSP",       "WavInputSound", "Sound"};
   // Comparing whole vectors catches a missing, extra or repeated type as well as a changed order.
   EXPECT_EQ(added, linkOrder);
   for (const std::string &type : added) EXPECT_EQ(Node::getXPM(type), nullptr) << type;

   UINodeRepository::Scan(std::vector<std::string>{AUDIO_TOOLBOX_DIR});
   EXPECT_EQ(checkNodeDescriptors(added), std::vector<std::string>{});
   // The scan of an empty folder list and destroy() come last, because the descriptor check relies
   // on the scan above.
   UINodeRepository::Scan(std::vector<std::string>{});
   QtDLManager::destroy();
}
