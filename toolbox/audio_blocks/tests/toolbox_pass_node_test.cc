#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <complex>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Matrix.h"
#include "Stream.h"
#include "UINodeRepository.h"
#include "node_rig.h"
#include "reference.h"

using namespace NV;
using namespace NV::test;

// Every node type of the plug-in, built with its descriptor's defaults, is
// fed random frames of random lengths (none included) on every input: each
// frame either computes or is refused with a BaseException. A crash or an
// out-of-bounds access (under the sanitizers) fails the whole run.

namespace {

// Files for the types that open one named by a parameter: the demo WAV, and
// a plain file standing in for a sound device.
ParameterSet fileParameters(const std::string &type, const TempDir &scratch) {
   if (type == "WavInputSound") return parameters({{"FILENAME", textObject(NORVANE_EXAMPLES_DIR "/chirp.wav")}});
   if (type == "Sound")
      return parameters({{"DEVICE", textObject(scratch / "device")}, {"DUMMY", boolObject(true)}});
   return ParameterSet();
}

// Inputs that need more than their descriptor type says: a stream of bytes
// for "any", a label text rather than any stream, a descriptor that writes to
// /dev/null rather than any int.
const std::map<std::pair<std::string, std::string>, std::string> kInputKind{
    {{"AudioStream", "INPUT"}, "IStream"},
    {{"FDSaveFrame", "FD"}, "NullFd"},
    {{"FrameLabel", "INPUT"}, "LabelText"},
};

constexpr int kRoundFrames = 8;
constexpr int kRounds = 7;
constexpr int kMaxFrameLength = 160;

// Draws the frames of one round. Round 0: empty frames; rounds 1 to 3
// well-formed ones: one length for every frame of every input (in round 1
// the length the node's parameters ask for, when they name one, in round 2
// the longest), keys and indices in range, square matrices, label texts that
// cover the frames; later rounds: a length drawn for each frame, values drawn
// freely, NaN, infinities and huge samples among them.
class Feeder {
   std::mt19937 gen;
   int nullFd = open("/dev/null", O_WRONLY);
   bool wellFormed = false;
   int common = 0;  // the length of every frame, or -1 for one drawn per frame

   int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(gen); }
   // Now and then, outside well-formed rounds, a value no signal holds.
   float sample() {
      static constexpr float kOdd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 3e9f, -3e9f, 0.0f};
      if (!wellFormed && between(0, 15) == 0) return kOdd[between(0, 7)];
      return std::uniform_real_distribution<float>(-2.0f, 2.0f)(gen);
   }
   int length() { return common >= 0 ? common : between(0, kMaxFrameLength); }

   ObjectRef value(const std::string &kind, int n) {
      if (kind == "bool") return boolObject(between(0, 1) == 1);
      // An index within the frame when well formed.
      if (kind == "int") return intObject(wellFormed ? between(0, std::max(n - 1, 0)) : between(-2, kMaxFrameLength));
      if (kind == "float") return floatObject(sample());
      if (kind == "Vector<int>") {
         auto *v = Vector<int>::alloc(static_cast<std::size_t>(n));
         for (int &x : *v) x = wellFormed ? between(0, 3) : between(-2, 5);
         return ObjectRef(v);
      }
      if (kind == "Vector<complex<float>>") {
         auto *v = Vector<std::complex<float>>::alloc(static_cast<std::size_t>(n));
         for (auto &x : *v) x = {sample(), sample()};
         return ObjectRef(v);
      }
      if (kind == "Matrix<float>") {
         const auto rows = static_cast<unsigned long>(wellFormed ? n : between(0, 6));
         auto *m = new Matrix<float>(rows, static_cast<unsigned long>(wellFormed ? n : between(0, 6)));
         for (unsigned long r = 0; r < m->nrows(); ++r)
            for (unsigned long c = 0; c < m->ncols(); ++c) (*m)(r, c) = sample();
         return ObjectRef(m);
      }
      std::vector<float> values(static_cast<std::size_t>(n));
      for (float &x : values) x = sample();
      return floats(values);
   }

   // Random bytes, digits and blanks frequent among them.
   std::string bytes(int n) {
      std::string text;
      for (int i = 0; i < n * 8; ++i)
         text += between(0, 2) ? "0123456789 \n-ab"[between(0, 15)] : static_cast<char>(between(0, 255));
      return text;
   }

   // Segment records "first last label" that follow each other.
   std::string labels() {
      std::string text;
      for (int first = 0, k = 0; k < 200; ++k) {
         const int last = first + between(0, 300);
         text += std::to_string(first) + " " + std::to_string(last) + " w" + std::to_string(k) + "\n";
         first = last + 1;
      }
      return text;
   }

 public:
   explicit Feeder(unsigned seed) : gen(seed) {}
   ~Feeder() { close(nullFd); }
   Feeder(const Feeder &) = delete;
   Feeder &operator=(const Feeder &) = delete;

   void startRound(int round, int fit) {
      wellFormed = round >= 1 && round <= 3;
      common = round == 0                ? 0
               : round == 1 && fit > 0   ? fit
               : round == 2              ? kMaxFrameLength
               : wellFormed              ? between(1, kMaxFrameLength)
                                         : -1;
   }

   std::vector<ObjectRef> frames(const std::string &kind) {
      // A stream is one object read frame after frame.
      if (kind == "IStream" || kind == "LabelText") {
         const std::string text = kind == "LabelText" && wellFormed ? labels() : bytes(length());
         return std::vector<ObjectRef>(kRoundFrames, ObjectRef(new IStream(new std::istringstream(text), true)));
      }
      if (kind == "OStream")
         return std::vector<ObjectRef>(kRoundFrames, ObjectRef(new OStream(new std::ostringstream, true)));
      if (kind == "NullFd") return std::vector<ObjectRef>(kRoundFrames, intObject(nullFd));
      std::vector<ObjectRef> out;
      for (int k = 0; k < kRoundFrames; ++k) out.push_back(value(kind, length()));
      return out;
   }
};

// The frame length a node's parameters ask for, 0 when they name none. An
// output length is the last resort: the nodes that widen frames take inputs
// up to it.
int fittingLength(const ParameterSet &params) {
   for (const char *name : {"INPUTLENGTH", "LENGTH", "OUTPUTLENGTH"})
      if (params.exist(name)) return std::clamp(dereference_cast<int>(params.get(name)), 0, 1024);
   return 0;
}

// Runs one round of a type, counting the frames computed; answers an empty
// text, or why the node could not be built.
std::string runRound(const std::string &type, const NodeInfo &info, const ParameterSet &params, Feeder &feeder,
                     int round, int &computed) {
   feeder.startRound(round, fittingLength(params));
   ToolboxRig::Inputs inputs;
   for (const ItemInfo *input : info.inputs) {
      const auto special = kInputKind.find({type, input->name});
      inputs.emplace_back(input->name, feeder.frames(special != kInputKind.end() ? special->second : input->type));
   }
   try {
      ToolboxRig rig(type, params, inputs);
      for (int count = 0; count < kRoundFrames; ++count) {
         for (std::size_t output = 0; output < info.outputs.size(); ++output) {
            try {
               rig.out(count, static_cast<int>(output));
               ++computed;
            } catch (BaseException *e) {
               delete e;
            }
         }
      }
   } catch (BaseException *e) {
      std::ostringstream text;
      e->print(text);
      delete e;
      return text.str();
   }
   return "";
}

}  // namespace

TEST(AudioToolbox, EveryNodeTypeSurvivesRandomFrames) {
   const std::vector<std::string> &types = toolboxTypes();
   UINodeRepository::Scan(std::vector<std::string>{NORVANE_TEST_TOOLBOX_DIR});
   const TempDir scratch;
   for (const std::string &type : types) {
      const NodeInfo *info = UINodeRepository::Find(type);
      ASSERT_NE(info, nullptr) << type;
      // Every other parameter a node requires has a default in the descriptor.
      ParameterSet params = descriptorDefaults(type);
      for (const auto &[name, value] : fileParameters(type, scratch)) params.add(name, value.first);
      Feeder feeder(static_cast<unsigned>(std::hash<std::string>{}(type)));
      int computed = 0;
      for (int round = 0; round < kRounds; ++round) {
         const std::string failure = runRound(type, *info, params, feeder, round, computed);
         ASSERT_EQ(failure, "") << type << " cannot be built from its descriptor's defaults";
      }
      // Every type computes something: else the pass would only test refusals.
      EXPECT_GT(computed, 0) << type;
   }
   UINodeRepository::Scan(std::vector<std::string>{});
}
