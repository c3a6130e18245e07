/*
 * Runs documents through the node network to check that a mixture converted by MakeDiagGMM scores
 * like the original. One document sends the same frames and mixture down two branches, one packed
 * and one plain, each ending in a Save node with its own file. The test then compares the two
 * files line by line, one score per frame. A second document feeds the node something that is not
 * a mixture and expects the run to fail.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "document_rig.h"
#include "gmm_fixtures.h"

using namespace NV::test;

namespace {

// Takes the first number of each line. A line without one makes at(0) throw, so a blank line
// cannot silently shift later scores against their frames.
std::vector<float> scores(const std::vector<std::string> &lines) {
   std::vector<float> values;
   for (const std::string &line : lines) values.push_back(numbersIn(line).at(0));
   return values;
}

}  // namespace

// Packed, a mixture scores every frame as the mixture itself does.
TEST(MakeDiagGMMNode, PackedScoresEqualTheMixturesScores) {
   // One seeded generator draws the mixture and then the frames, so the data repeats from run to
   // run but depends on the order of the draws.
   std::mt19937 gen(3);
   std::uniform_real_distribution<double> centre(-5, 5), inverse(0.2, 4);
   std::vector<Component> components;
   for (int k = 0; k < 4; k++) {
      // Four equal weights of 0.25 sum to one; they are given as logs, as the mixture stores them.
      Component c{{}, {}, std::log(0.25)};
      for (int d = 0; d < 3; d++) {
         c.mean.push_back(centre(gen));
         c.inverse.push_back(inverse(gen));
      }
      components.push_back(c);
   }
   // Frame values come from the same range as the means, so the frames fall among the Gaussians.
   std::vector<std::vector<float>> frames;
   for (int f = 0; f < 20; f++)
      frames.push_back({static_cast<float>(centre(gen)), static_cast<float>(centre(gen)), static_cast<float>(centre(gen))});

   const std::string packedPath = scratchFile("packed.saved"), plainPath = scratchFile("plain.saved");
   // MAIN holds the two constants and hands them to the iterator. Inside, seq passes on one frame
   // per turn to both scoring nodes, and its NOT_END is the loop condition. The loop's GMM input
   // is declared twice, once for pack and once for plain, so both branches get the same mixture.
   // Both Save outputs are exported through the loop and MAIN.
   const std::string body =
       "<Network name=\"MAIN\" type=\"plain\">" + constantNode("frames", frameList(frames)) +
       constantNode("gmm", mixtureText(components)) +
       "<Node name=\"loop\" type=\"loop\"/>"
       "<Link id=\"1\" from=\"frames\" output=\"VALUE\" to=\"loop\" input=\"FRAMES\"/>"
       "<Link id=\"2\" from=\"gmm\" output=\"VALUE\" to=\"loop\" input=\"GMM\"/>"
       "<NetTerminal kind=\"output\" node=\"loop\" terminal=\"PACKED\" name=\"PACKED\"/>"
       "<NetTerminal kind=\"output\" node=\"loop\" terminal=\"PLAIN\" name=\"PLAIN\"/>"
       "</Network>"
       "<Network name=\"loop\" type=\"iterator\">"
       "<Node name=\"seq\" type=\"Sequence\"/>"
       "<Node name=\"pack\" type=\"MakeDiagGMM\"/>"
       "<Node name=\"packed\" type=\"DiagGMMScore\"/>"
       "<Node name=\"plain\" type=\"GMMScore\"/>"
       "<Node name=\"savePacked\" type=\"Save\">" + paramsXml({{"FILENAME", "string", packedPath}}) + "</Node>"
       "<Node name=\"savePlain\" type=\"Save\">" + paramsXml({{"FILENAME", "string", plainPath}}) + "</Node>"
       "<Link id=\"3\" from=\"seq\" output=\"OUTPUT\" to=\"packed\" input=\"INPUT\"/>"
       "<Link id=\"4\" from=\"pack\" output=\"OUTPUT\" to=\"packed\" input=\"GMM\"/>"
       "<Link id=\"5\" from=\"seq\" output=\"OUTPUT\" to=\"plain\" input=\"FRAMES\"/>"
       "<Link id=\"6\" from=\"packed\" output=\"OUTPUT\" to=\"savePacked\" input=\"INPUT\"/>"
       "<Link id=\"7\" from=\"plain\" output=\"OUTPUT\" to=\"savePlain\" input=\"INPUT\"/>"
       "<NetTerminal kind=\"input\" node=\"seq\" terminal=\"INPUT\" name=\"FRAMES\"/>"
       "<NetTerminal kind=\"input\" node=\"pack\" terminal=\"INPUT\" name=\"GMM\"/>"
       "<NetTerminal kind=\"input\" node=\"plain\" terminal=\"GMM\" name=\"GMM\"/>"
       "<NetTerminal kind=\"output\" node=\"savePacked\" terminal=\"OUTPUT\" name=\"PACKED\"/>"
       "<NetTerminal kind=\"output\" node=\"savePlain\" terminal=\"OUTPUT\" name=\"PLAIN\"/>"
       "<NetTerminal kind=\"condition\" node=\"seq\" terminal=\"NOT_END\" name=\"NOT_END\"/>"
       "</Network>";
   const DocumentRun run = runDocument(body, packedPath);
   ASSERT_EQ(run.exitCode, 0) << run.err;
   // The run returns only the packed file, in run.saved, so the plain one is read here and must be
   // read before it is removed.
   std::istringstream plainText(fileContents(plainPath));
   std::filesystem::remove(plainPath);
   std::vector<std::string> plainLines;
   for (std::string line; std::getline(plainText, line);) plainLines.push_back(line);

   const std::vector<float> packed = scores(run.saved), plain = scores(plainLines);
   // Both sizes are asserted first because the loop below indexes both lists by frame.
   ASSERT_EQ(packed.size(), frames.size());
   ASSERT_EQ(plain.size(), frames.size());
   // The signs must agree too, although DiagGMM::score itself returns the negated score of the
   // mixture.
   for (std::size_t f = 0; f < frames.size(); f++) EXPECT_NEAR(packed[f], plain[f], 1e-4) << "frame " << f;
}

// A vector of floats arrives where a mixture is needed; the failed cast must end the run with exit
// code 1 and a message on stderr.
TEST(MakeDiagGMMNode, RefusesWhatIsNotAMixture) {
   const DocumentRun run = trainNodeOn("MakeDiagGMM", {}, {{"INPUT", "<Vector<float> 1 2 >"}});
   EXPECT_EQ(run.exitCode, 1);
   EXPECT_NE(run.err.find("Cast error"), std::string::npos) << run.err;
}
