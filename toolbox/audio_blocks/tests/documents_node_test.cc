// Documents run by the built runner, which finds the toolbox of its own build
// tree: what a document gives its nodes, and how its failures end the run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ObjectRef.h"
#include "reference.h"

using namespace NV::test;

namespace {

struct RunnerRun {
   // Stays -1 if the shell did not exit normally, which matches neither the 0 nor the 1 that the
   // tests expect.
   int status = -1;
   std::string out, err;
};

// Copies the bytes unchanged, including white space and zeros, which the test of binary samples on
// standard output relies on. A file that cannot be opened gives an empty string.
std::string textOf(const std::string &path) {
   std::ifstream in(path);
   return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the MAIN network given, in the folder of tmp, where relative file
// names are found.
RunnerRun runDocument(const TempDir &tmp, const std::string &main, const std::string &more = "") {
   // The stream is a temporary, so the file is flushed and closed at the end of this statement,
   // before the runner reads it. The text in more goes after MAIN, as the place for further
   // networks.
   std::ofstream(tmp / "doc.n") << "<Document version=\"1\">\n<Network name=\"MAIN\" type=\"plain\">\n"
                                << main << "</Network>\n" << more << "</Document>\n";
   // QTVANE_PATH has to be a string literal, since it is joined to its neighbours at compile time.
   // The two outputs go to separate files, so that a message on one cannot disturb an exact
   // comparison of the other.
   const std::string command = "cd " + tmp / "" + " && NORVANE_ANNOUNCE_ADDRESS=127.0.0.1 " QTVANE_PATH
                               " doc.n >out.txt 2>err.txt";
   RunnerRun run;
   const int status = std::system(command.c_str());
   // system returns a wait status, not the exit code, so the code has to be extracted before it
   // can be compared with 0 or 1.
   run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
   run.out = textOf(tmp / "out.txt");
   run.err = textOf(tmp / "err.txt");
   return run;
}

// The outer angle brackets are escaped because they stand inside an XML attribute. The text
// "Vector<float> 1 2" becomes the value <Vector<float> 1 2 >, the form in which the runner prints
// vectors too.
std::string constant(const std::string &name, const std::string &vector) {
   return "<Node name=\"" + name + "\" type=\"Constant\"><Parameter name=\"VALUE\" type=\"object\" value=\"&lt;" +
          vector + " &gt;\"/></Node>\n";
}

}  // namespace

// A parameter the document leaves out takes the node's own default, or is
// refused by the node, with the node and its network named.
TEST(Documents, ParametersTheDocumentLeavesOutAreTheNodes) {
   TempDir tmp;
   // Both documents name their node n, so they can share this terminal.
   const std::string output = "<NetTerminal kind=\"output\" node=\"n\" terminal=\"OUTPUT\" name=\"OUT\"/>\n";
   const RunnerRun gaussian =
       runDocument(tmp, "<Node name=\"n\" type=\"Noise\"><Parameter name=\"LENGTH\" type=\"int\" value=\"3\"/></Node>\n" + output);
   EXPECT_EQ(gaussian.status, 0) << gaussian.err;
   // The values are random, so just the start of the output is checked: rfind with position 0
   // matches nowhere else.
   EXPECT_EQ(gaussian.out.rfind("<Vector<float> ", 0), 0u) << gaussian.out;

   const RunnerRun refused = runDocument(tmp, "<Node name=\"n\" type=\"Noise\"/>\n" + output);
   EXPECT_EQ(refused.status, 1);
   // Nothing may be printed before the refusal, or a reader of the output could take it for a
   // result.
   EXPECT_EQ(refused.out, "");
   EXPECT_NE(refused.err.find("Missing parameter LENGTH"), std::string::npos) << refused.err;
   EXPECT_NE(refused.err.find("Node 'n' of network 'MAIN' (type 'Noise') could not be made"), std::string::npos)
       << refused.err;
}

// Terminals that follow NB_CHANNELS can be linked.
TEST(Documents, ChannelTerminalsFollowTheChannelCount) {
   TempDir tmp;
   // Both nodes need the same count: it gives m its inputs CHANNEL1 to CHANNEL3 and s the outputs
   // of those names, which the links and the terminal THIRD refer to.
   const std::string three = "<Parameter name=\"NB_CHANNELS\" type=\"int\" value=\"3\"/>";
   const RunnerRun run = runDocument(
       tmp, constant("a", "Vector<float> 1 2") + constant("b", "Vector<float> 3 4") +
                constant("c", "Vector<float> 5 6") + "<Node name=\"m\" type=\"MergeChannels\">" + three + "</Node>\n" +
                "<Node name=\"s\" type=\"SeparChannels\">" + three + "</Node>\n" +
                R"(<Link id="1" from="a" output="VALUE" to="m" input="CHANNEL1"/>
<Link id="2" from="b" output="VALUE" to="m" input="CHANNEL2"/>
<Link id="3" from="c" output="VALUE" to="m" input="CHANNEL3"/>
<Link id="4" from="m" output="OUTPUT" to="s" input="INPUT"/>
<NetTerminal kind="output" node="m" terminal="OUTPUT" name="MERGED"/>
<NetTerminal kind="output" node="s" terminal="CHANNEL3" name="THIRD"/>
)");
   EXPECT_EQ(run.status, 0) << run.err;
   // Merging takes the first value of each channel, then the second, so 1 2, 3 4 and 5 6 become 1
   // 3 5 2 4 6. Separating them again gives 5 6 on CHANNEL3. Results appear in the order in which
   // the output terminals are declared.
   EXPECT_EQ(run.out, "<Vector<float> 1 3 5 2 4 6 > \n<Vector<float> 5 6 > \n");
}

// A loop that ends with the stream, while a consumer reads the frames two
// ahead: NOT_EOF stays readable for every frame the loop asks.
TEST(Documents, AStreamLoopEndsAtTheEndOfTheFileWhileReadAhead) {
   TempDir tmp;
   // In LIN8 one byte is one sample, so the last whole frame of two holds 9 and 10.
   writeArray(tmp / "ten.raw", std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
   // The first text is the body of MAIN; the second defines the iterator that MAIN uses as the
   // node type frames. The filter has single coefficients of 1 and so leaves the values alone: its
   // LOOKAHEAD of 2 merely makes it ask for frames beyond the one the loop is at. NOT_EOF is the
   // loop's condition and must still answer for the earlier frame.
   const RunnerRun run = runDocument(tmp,
                               R"(<Node name="file" type="Sound">
  <Parameter name="DEVICE" type="string" value="ten.raw"/><Parameter name="DUMMY" type="bool" value="true"/>
  <Parameter name="MODE" type="string" value="R"/>
</Node>
<Node name="loop" type="frames"/>
<Link id="1" from="file" output="OUTPUT" to="loop" input="STREAM"/>
<NetTerminal kind="output" node="loop" terminal="LAST" name="LAST"/>
<NetTerminal kind="output" node="loop" terminal="AHEAD" name="AHEAD"/>
)",
                               R"(<Network name="frames" type="iterator">
<Node name="audio" type="AudioStream">
  <Parameter name="LENGTH" type="int" value="2"/><Parameter name="ENCODING" type="string" value="LIN8"/>
</Node>
<Node name="ahead" type="TimeFilter">
  <Parameter name="LENGTH" type="int" value="2"/><Parameter name="LOOKAHEAD" type="int" value="2"/>
  <Parameter name="FIR" type="string" value="&lt;Vector 1 &gt;"/><Parameter name="IIR" type="string" value="&lt;Vector 1 &gt;"/>
</Node>
<Link id="2" from="audio" output="AUDIO" to="ahead" input="INPUT"/>
<NetTerminal kind="input" node="audio" terminal="INPUT" name="STREAM"/>
<NetTerminal kind="output" node="audio" terminal="AUDIO" name="LAST"/>
<NetTerminal kind="output" node="ahead" terminal="OUTPUT" name="AHEAD"/>
<NetTerminal kind="condition" node="audio" terminal="NOT_EOF" name="MORE"/>
</Network>
)");
   EXPECT_EQ(run.status, 0) << run.err;
   // The last frame read, and the frame two after it: past the end, zeros.
   EXPECT_EQ(run.out, "<Vector<float> 9 10 > \n<Vector<float> 0 0 > \n") << run.err;
}

// Samples written to a Sound on /dev/stdout keep their place before what the
// runner prints, in a file that standard output is redirected to.
TEST(Documents, SamplesWrittenToStandardOutputPrecedeThePrintedOutput) {
   TempDir tmp;
   // On Linux, opening /dev/stdout while it is redirected to a file opens that file anew, with a
   // position of its own. Samples and printed text could then land on the same bytes unless the
   // two writers are kept in order.
   const RunnerRun run = runDocument(tmp, constant("frame", "Vector<float> 1 2 3") + R"(<Node name="out" type="Sound">
  <Parameter name="DEVICE" type="string" value="/dev/stdout"/>
</Node>
<Node name="write" type="WriteAudio"><Parameter name="SAMPLE_SIZE" type="int" value="16"/></Node>
<Link id="1" from="out" output="OUTPUT" to="write" input="DEVICE"/>
<Link id="2" from="frame" output="VALUE" to="write" input="OBJECT"/>
<NetTerminal kind="output" node="write" terminal="OUTPUT" name="OUT"/>
)");
   EXPECT_EQ(run.status, 0) << run.err;
   // The length of 6 is given because the samples contain zero bytes, which would end a plain
   // literal after the first one. Each 16-bit sample has its low byte first.
   EXPECT_EQ(run.out, std::string("\1\0\2\0\3\0", 6) + "<Vector<float> 1 2 3 > \n");
}

// Audio that cannot be read fails the run with the reader's reason, said
// once.
TEST(Documents, AWavFileThatCannotBeReadFailsTheRun) {
   TempDir tmp;
   std::ofstream(tmp / "text.wav") << "not a WAV file";
   // The first file is never created, so opening it fails; the second opens but has no RIFF tag.
   // The second reason stops after its colon, which leaves the rest of that message free.
   const std::pair<std::string, std::string> cases[] = {
       {"missing.wav", "WavInputSound : failed open file :  missing.wav: No such file or directory\n"},
       {"text.wav", "WavInputSound : failed read RIFF chunk :  "},
   };
   for (const auto &[file, reason] : cases) {
      SCOPED_TRACE(file);
      // The raw string closes right after the opening quote of value, so that the file name can be
      // inserted, and a second one goes on from there.
      const RunnerRun run = runDocument(tmp, R"(<Node name="wav" type="WavInputSound">
  <Parameter name="FILENAME" type="string" value=")" + file + R"("/>
</Node>
<Node name="audio" type="AudioStream">
  <Parameter name="LENGTH" type="int" value="4"/><Parameter name="ENCODING" type="string" value="LIN16"/>
</Node>
<Link id="1" from="wav" output="OUTPUT" to="audio" input="INPUT"/>
<NetTerminal kind="output" node="audio" terminal="AUDIO" name="AUDIO"/>
)");
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      // The node audio asks wav for its input, so the error passes through audio on its way out.
      // It must still name wav, where it arose.
      EXPECT_NE(run.err.find("Node wav: " + reason), std::string::npos) << run.err;
      EXPECT_EQ(occurrences(run.err, reason), 1) << run.err;
   }
}

// The first mistakes of a new user, as the runner reports them: the run
// fails, and the line that names the node keeps the message's own text and
// says what to change.
TEST(Documents, CommonMistakesSayWhatToDo) {
   TempDir tmp;
   // The size of 16 keeps the zero bytes of the header start. What follows is filler, so the file
   // is no complete WAV file, yet its beginning is enough for Sound to recognise the format.
   std::ofstream(tmp / "talk.wav") << std::string("RIFF\x24\x08\x00\x00WAVEfmt ", 16) << std::string(64, '\x01');
   // Names from typeid differ between compilers, so the expected messages are built from them
   // instead of being written out.
   const std::string intName = typeid(NV::NetCType<int>).name();
   const auto node = [](const std::string &name, const std::string &type, const std::string &params) {
      return "<Node name=\"" + name + "\" type=\"" + type + "\">" + params + "</Node>\n";
   };
   // The value is inserted as it is, so a caller must escape characters that XML reserves.
   const auto param = [](const std::string &name, const std::string &type, const std::string &value) {
      return "<Parameter name=\"" + name + "\" type=\"" + type + "\" value=\"" + value + "\"/>";
   };
   // DEVICE is relative, so it is looked up in the temporary folder where the runner is started.
   const auto sound = [&](const std::string &file) {
      return node("file", "Sound",
                  param("DEVICE", "string", file) + param("DUMMY", "bool", "true") + param("MODE", "string", "R")) +
             "<NetTerminal kind=\"output\" node=\"file\" terminal=\"OUTPUT\" name=\"OUT\"/>\n";
   };
   // A node fed a frame of three values.
   const auto fed = [&](const std::string &name, const std::string &type, const std::string &params) {
      // The type under test must have terminals called INPUT and OUTPUT. The three values matter
      // to the Mel case, whose INPUTLENGTH of 4 makes it report 3 against 4.
      return constant("frame", "Vector&lt;float&gt; 1 2 3") + node(name, type, params) +
             "<Link id=\"1\" from=\"frame\" output=\"VALUE\" to=\"" + name + "\" input=\"INPUT\"/>\n"
             "<NetTerminal kind=\"output\" node=\"" + name + "\" terminal=\"OUTPUT\" name=\"OUT\"/>\n";
   };
   struct Case {
      const char *what;
      std::string main;
      std::string line;  // the whole line, or its start when it goes on below
   };
   // The last two cases show that a parameter's declared type is taken strictly: GAIN given as the
   // int 2 is not converted to float, and the message has to name the node, the parameter and both
   // types.
   const Case cases[] = {
       {"a WAV file read as raw samples", sound("talk.wav"),
        "Node file: talk.wav is a WAV file, not raw samples: read it with WavInputSound, or convert it with sox "
        "talk.wav -t raw out.raw\n"},
       {"a raw file that is not there", sound("none.raw"),
        "Node file: Can't open sound file\nnone.raw: No such file or directory\n"},
       {"an object file that is not there",
        node("in", "Load", param("FILENAME", "string", "none.txt")) +
            "<NetTerminal kind=\"output\" node=\"in\" terminal=\"OUTPUT\" name=\"OUT\"/>\n",
        "Node in: cannot open none.txt: No such file or directory\n"},
       {"a window name not known", fed("w", "Window", param("LENGTH", "int", "3") + param("WINDOW", "string", "BLACKMAN")),
        "Node w: Unknown window type: 'BLACKMAN'; the names allowed are HANNING, HAMMING, HALF_HANNING or "
        "HALF_HANNING2\n"},
       {"a frame of another size",
        fed("mel", "Mel",
            param("INPUTLENGTH", "int", "4") + param("OUTPUTLENGTH", "int", "2") + param("SAMPLING", "int", "8000") +
                param("LOW", "int", "0") + param("HIGH", "int", "4000")),
        "Node mel: Input size mismatch: got 3 values, expected 4\n"},
       {"a number given as a whole number", fed("g", "Gain", param("GAIN", "int", "2")),
        "Cast error: Trying to cast ObjectRef (" + intName + ") into " + typeid(float).name() +
            " (node g: parameter GAIN is given as int where float is expected)\n"},
       {"a name given as a number", fed("w", "Window", param("LENGTH", "int", "3") + param("WINDOW", "int", "1")),
        "Cast error: Trying to cast ObjectRef (" + intName + ") into " + typeid(NV::String).name() +
            " (node w: parameter WINDOW is given as int where string is expected)\n"},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      // Each case overwrites the document and the output files of the one before, while talk.wav
      // stays in the folder for the case that reads it.
      const RunnerRun run = runDocument(tmp, c.main);
      EXPECT_EQ(run.status, 1) << run.err;
      const std::size_t at = run.err.find(c.line);
      // Stops here when the text is missing, because the checks below use at as an index.
      ASSERT_NE(at, std::string::npos) << run.err;
      // The text must begin a line or follow a space, so a match in the middle of a word does not
      // count. Testing for 0 first keeps at - 1 from wrapping.
      EXPECT_TRUE(at == 0 || run.err[at - 1] == '\n' || run.err[at - 1] == ' ') << run.err;
      // Searching again from the next character finds a second copy of the message, if there is
      // one.
      EXPECT_EQ(run.err.find(c.line, at + 1), std::string::npos) << "said twice: " << run.err;
   }
}
