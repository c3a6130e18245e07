// The training example under the built runner, the way docs/running.md and
// the demo run it: features.n writes the MFCC of chirp.wav a frame a line,
// those lines become a list of frames, and train.n trains and saves a
// codebook and a mixture, which Load reads back and the scoring nodes use.
#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "document_rig.h"
#include "python_reference.h"

namespace NV::test {
namespace {

int countOf(const std::string &text, const std::string &part) {
   int n = 0;
   // The search resumes one character after each match, so overlapping matches count separately.
   for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
   return n;
}

TEST(TrainingExample, TrainsAndSavesACodebookAndAMixtureThatLoadBack) {
   TempDir dir;
   for (const char *file : {"chirp.wav", "chirp.frames"})
      std::filesystem::create_symlink(std::string(NORVANE_EXAMPLES_DIR "/") + file, dir / file);
   // The runner is given the temporary directory, where the links to the inputs sit and where the
   // results are looked for afterwards.
   const DocumentRun features = runRunner(NORVANE_EXAMPLES_DIR "/features.n", NORVANE_TOOLBOX_ROOT, dir / "");
   ASSERT_EQ(features.exitCode, 0) << features.err;
   const std::string frames = fileContents(dir / "chirp.mfcc");
   // 297 line ends and 297 vector openings together stand for one vector per line. These are
   // assertions because the list built below is only as good as these lines.
   ASSERT_EQ(countOf(frames, "\n"), 297) << "one line per entry of chirp.frames";
   ASSERT_EQ(countOf(frames, "<Vector<float> "), 297);
   // Separate lines are not yet one object, so they are wrapped in a vector that Load can read
   // whole. The temporary stream closes at the end of the statement, which puts the file on disk
   // before the next run needs it.
   std::ofstream(dir / "chirp.list") << "<Vector<ObjectRef>\n" << frames << ">\n";

   const DocumentRun train = runRunner(NORVANE_EXAMPLES_DIR "/train.n", NORVANE_TOOLBOX_ROOT, dir / "");
   // A failed run stops the test here, with the runner's error text, before its output files are
   // read.
   ASSERT_EQ(train.exitCode, 0) << train.err;
   const std::string codebook = fileContents(dir / "chirp.codebook");
   const std::string mixture = fileContents(dir / "chirp.gmm");
   // Searching backwards from position 0 can match only at the very start, so this tests how the
   // text begins.
   EXPECT_EQ(codebook.rfind("<KMeans", 0), 0u) << codebook;
   EXPECT_EQ(mixture.rfind("<GMM", 0), 0u) << mixture;
   EXPECT_NE(mixture.find("<nb_gaussians 4>"), std::string::npos) << mixture;
   // Plain equality also fixes the order, codebook before mixture, and rules out anything else on
   // standard output.
   EXPECT_EQ(train.out, codebook + mixture) << "the runner prints what was saved";

   // Both read back, as the types the scoring nodes take: every frame gets
   // one of the 8 classes and a finite score.
   std::ofstream(dir / "use.n")
       << "<Document version=\"1\"><Network name=\"MAIN\" type=\"plain\">"
          "<Node name=\"frames\" type=\"Load\">" << paramsXml({{"FILENAME", "string", "chirp.list"}}) << "</Node>"
          "<Node name=\"codebook\" type=\"Load\">" << paramsXml({{"FILENAME", "string", "chirp.codebook"}}) << "</Node>"
          "<Node name=\"mixture\" type=\"Load\">" << paramsXml({{"FILENAME", "string", "chirp.gmm"}}) << "</Node>"
          "<Node name=\"loop\" type=\"loop\"/>"
          "<Link id=\"1\" from=\"frames\" output=\"OUTPUT\" to=\"loop\" input=\"FRAMES\"/>"
          "<Link id=\"2\" from=\"codebook\" output=\"OUTPUT\" to=\"loop\" input=\"VQ\"/>"
          "<Link id=\"3\" from=\"mixture\" output=\"OUTPUT\" to=\"loop\" input=\"GMM\"/>"
          "<NetTerminal kind=\"output\" node=\"loop\" terminal=\"CLASS\" name=\"CLASS\"/></Network>"
          "<Network name=\"loop\" type=\"iterator\"><Node name=\"seq\" type=\"Sequence\"/>"
          "<Node name=\"class\" type=\"VQClass\"/><Node name=\"score\" type=\"GMMScore\"/>"
          "<Node name=\"classes\" type=\"Save\">" << paramsXml({{"FILENAME", "string", "classes.txt"}}) << "</Node>"
          "<Node name=\"scores\" type=\"Save\">" << paramsXml({{"FILENAME", "string", "scores.txt"}}) << "</Node>"
          "<Link id=\"4\" from=\"seq\" output=\"OUTPUT\" to=\"class\" input=\"INPUT\"/>"
          "<Link id=\"5\" from=\"seq\" output=\"OUTPUT\" to=\"score\" input=\"FRAMES\"/>"
          "<Link id=\"6\" from=\"class\" output=\"OUTPUT\" to=\"classes\" input=\"INPUT\"/>"
          "<Link id=\"7\" from=\"score\" output=\"OUTPUT\" to=\"scores\" input=\"INPUT\"/>"
          "<NetTerminal kind=\"input\" node=\"seq\" terminal=\"INPUT\" name=\"FRAMES\"/>"
          "<NetTerminal kind=\"input\" node=\"class\" terminal=\"VQ\" name=\"VQ\"/>"
          "<NetTerminal kind=\"input\" node=\"score\" terminal=\"GMM\" name=\"GMM\"/>"
          "<NetTerminal kind=\"output\" node=\"classes\" terminal=\"OUTPUT\" name=\"CLASS\"/>"
          "<NetTerminal kind=\"output\" node=\"scores\" terminal=\"OUTPUT\" name=\"SCORE\"/>"
          "<NetTerminal kind=\"condition\" node=\"seq\" terminal=\"NOT_END\" name=\"NOT_END\"/></Network>"
          "</Document>\n";
   // The inner network iterates while seq reports NOT_END, taking one frame a turn and giving the
   // same frame to class and score. MAIN exposes CLASS alone, yet scores.txt must fill as well, so
   // the iterator has to compute its SCORE output even though nothing outside uses it.
   const DocumentRun use = runRunner(dir / "use.n", NORVANE_TOOLBOX_ROOT, dir / "");
   ASSERT_EQ(use.exitCode, 0) << use.err;
   std::istringstream classes(fileContents(dir / "classes.txt")), scores(fileContents(dir / "scores.txt"));
   std::set<int> seen;
   int lines = 0;
   // The files are read in step, and the loop ends with the shorter one, so the count of 297
   // checked below fails if either is cut short.
   for (std::string c, s; std::getline(classes, c) && std::getline(scores, s); lines++) {
      // Each saved line must hold exactly one number. The assertion also protects the k[0] access
      // that follows.
      const std::vector<float> k = numbersIn(c);
      ASSERT_EQ(k.size(), 1u) << c;
      // The codebook has 8 entries, so valid classes run from 0 to 7.
      ASSERT_TRUE(k[0] >= 0 && k[0] < 8) << c;
      seen.insert(static_cast<int>(k[0]));
      const std::vector<float> score = numbersIn(s);
      ASSERT_EQ(score.size(), 1u) << s;
      // A mixture that was read back with broken variances or weights could give NaN or infinity
      // here while the run itself still exits with 0.
      EXPECT_TRUE(std::isfinite(score[0])) << s;
   }
   EXPECT_EQ(lines, 297);
   // A codebook whose entries had collapsed together could send every frame to one class and still
   // pass the range check above.
   EXPECT_GT(seen.size(), 1u) << "the chirp sweeps across several codewords";
}

}  // namespace
}  // namespace NV::test
