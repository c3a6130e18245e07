#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ObjectParser.h"
#include "UINodeRepository.h"
#include "node_rig.h"

using namespace NV;
using namespace NV::test;

namespace {

// The node types of the descriptor beside the built plug-in, in name order.
std::vector<std::string> describedTypes() {
   UINodeRepository::Scan(std::vector<std::string>{AUDIO_TOOLBOX_DIR});
   std::vector<std::string> types;
   for (const auto &[type, info] : *UINodeRepository::GlobalRepository())
      if (info->kind == NodeInfo::toolbox) types.push_back(type);
   return types;
}

}  // namespace

// The toolbox's 77 types, in the order its sources are linked.
TEST(AudioToolbox, LoadingRegistersExactlyTheDescribedTypesInLinkOrder) {
   const std::vector<std::string> &registered = audioToolboxTypes();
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
   EXPECT_EQ(registered, linkOrder);
   std::vector<std::string> byName = registered;
   std::sort(byName.begin(), byName.end());
   EXPECT_EQ(byName, describedTypes());
   for (const std::string &type : registered) EXPECT_EQ(Node::getXPM(type), nullptr) << type;
}

// Each registered type has a descriptor, and a node built with its defaults
// declares exactly the described terminals.
TEST(AudioToolbox, DescriptorsAgreeWithTheRegisteredTypes) {
   const std::vector<std::string> &registered = audioToolboxTypes();
   UINodeRepository::Scan(std::vector<std::string>{AUDIO_TOOLBOX_DIR});
   EXPECT_EQ(checkNodeDescriptors(registered), std::vector<std::string>{});
   UINodeRepository::Scan(std::vector<std::string>{});
}
