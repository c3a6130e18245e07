#include <gtest/gtest.h>
#include <poll.h>

#include <QFile>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "documents.h"
#include "harness.h"
#include "loopback_listener.h"
#include "nvtest.h"

using namespace NV::test;

// Without a document, or asked for help anywhere among the arguments, the
// runner prints its usage, loads nothing and runs nothing.
TEST(RunnerTest, WithoutArgumentsOrAskedForHelpPrintsUsage) {
   DocumentFile doc(twoConstants());
   const std::string first = std::string("Usage : ") + QTVANE_PATH +
                             " <document> [arguments] if you want to run a document\n        " + QTVANE_PATH +
                             " --editor [documents] to edit documents\n";
   std::string usage;
   for (const QStringList &arguments : {QStringList{}, QStringList{"--help"}, QStringList{"-h"},
                                        QStringList{doc.path(), "--help"}}) {
      SCOPED_TRACE(arguments.join(' ').toStdString());
      Runner runner(arguments);
      ASSERT_TRUE(runner.finish());
      EXPECT_EQ(runner.process.exitCode(), 0);
      if (usage.empty()) usage = runner.out();
      EXPECT_EQ(runner.out(), usage);
      EXPECT_EQ(runner.err().rfind("QtVane starting...\n", 0), 0u);
      EXPECT_EQ(runner.err().find("Loading"), std::string::npos);
   }
   EXPECT_EQ(usage.rfind(first, 0), 0u) << usage;
   for (const char *topic : {"more.n", "/dev/stdin", "NORVANE_PATH", "NORVANE_ANNOUNCE_ADDRESS", "SIGTERM"})
      EXPECT_NE(usage.find(topic), std::string::npos) << topic << " in " << usage;
}

// The runner hands "--editor" over to the editor program, documents and all.
TEST(RunnerTest, TheEditorOptionOpensTheDocumentsInTheEditor) {
   DocumentFile doc(twoConstants());
   QProcessEnvironment display;
   display.insert("QT_QPA_PLATFORM", "offscreen");
   Runner editor({"--editor", doc.path()}, display);
   const std::string opened = "loading document : " + doc.path().toStdString();
   QElapsedTimer clock;
   clock.start();
   while (editor.err().find(opened) == std::string::npos && clock.elapsed() < 20000)
      editor.process.waitForReadyRead(100);
   EXPECT_NE(editor.err().find(opened), std::string::npos) << editor.err();
   EXPECT_EQ(editor.err().find("QtVane starting..."), std::string::npos);
   EXPECT_EQ(editor.process.state(), QProcess::Running);
}

TEST(RunnerTest, RunsADocumentAndPrintsItsOutputsInOrder) {
   DocumentFile doc(twoConstants());
   Runner runner({doc.path()});
   ASSERT_TRUE(runner.finish());
   EXPECT_EQ(runner.out(), "<int 1 >\n<float 2.5 >\n");
   EXPECT_EQ(runner.process.exitCode(), 0) << runner.err();
   std::string err = runner.err();
   EXPECT_NE(err.find(std::string("Loading : ") + TEST_TOOLBOX_DIR + "/libnvtest.tlb ... OK\n"), std::string::npos) << err;
   EXPECT_NE(err.find("QtVaneProcessingThread::run()"), std::string::npos);
   // What a toolbox prints while it loads (the microphone array's does)
   // stands on lines of its own.
   const QRegularExpression loaded("^Loading : /\\S+ \\.\\.\\. OK$");
   for (const QString &line : QString::fromStdString(err).split('\n'))
      if (line.contains("Loading : ")) {
         EXPECT_TRUE(loaded.match(line).hasMatch()) << line.toStdString();
      }
}

TEST(RunnerTest, ToolboxNodesRunThroughIterators) {
   DocumentFile doc(countingLoop(50, 0));
   Runner runner({doc.path()});
   ASSERT_TRUE(runner.finish());
   EXPECT_EQ(runner.out(), "<int 49 >\n") << runner.err();
   EXPECT_EQ(runner.process.exitCode(), 0);
}

TEST(RunnerTest, TwoDocumentsEachPrintTheirOwnOutputs) {
   DocumentFile first(twoConstants("<int 7 >", "<int 8 >"));
   DocumentFile second(countingLoop(20, 1000));
   Runner runner({second.path(), first.path()});
   ASSERT_TRUE(runner.finish());
   std::string out = runner.out();
   EXPECT_NE(out.find("<int 7 >\n<int 8 >\n"), std::string::npos) << out;
   EXPECT_NE(out.find("<int 19 >\n"), std::string::npos) << out;
   EXPECT_EQ(runner.process.exitCode(), 0);
}

// A main network of one node, whose output is the network's.
static std::string singleNode(const std::string &name, const std::string &type) {
   return R"(<?xml version="1.0" encoding="UTF-8"?>
<Document version="1">
  <Network name="MAIN" type="plain">
    <Node name=")" +
          name + R"(" type=")" + type + R"(" />
    <NetTerminal kind="output" node=")" +
          name + R"(" terminal="OUTPUT" name="OUT" />
  </Network>
</Document>
)";
}

// A document whose name looks like an option is a document all the same.
TEST(RunnerTest, RunsDocumentsNamedLikeOptions) {
   for (const QString name : {"-x.n", "--verbose"}) {
      DocumentFile doc(twoConstants(), name);
      Runner runner({name}, {}, doc.folder());
      ASSERT_TRUE(runner.finish());
      EXPECT_EQ(runner.out(), "<int 1 >\n<float 2.5 >\n") << name.toStdString() << runner.err();
      EXPECT_EQ(runner.process.exitCode(), 0);
   }
}

// A document that fails as its network is built ends alone, named; the
// others run to their end.
TEST(RunnerTest, ADocumentThatCannotBeBuiltIsNamedAndEndsAlone) {
   DocumentFile good(twoConstants());
   DocumentFile unknown(singleNode("add", "Polly"), "unk.n");
   Runner runner({good.path(), unknown.path()});
   ASSERT_TRUE(runner.finish());
   EXPECT_EQ(runner.out(), "<int 1 >\n<float 2.5 >\n");
   EXPECT_EQ(runner.process.exitCode(), 1);
   const std::string err = runner.err();
   const std::size_t cause = err.find("Node 'add' of network 'MAIN' has type 'Polly'");
   const std::size_t named = err.find("Document '" + unknown.path().toStdString() + "' could not be built\n");
   EXPECT_NE(cause, std::string::npos) << err;
   EXPECT_NE(named, std::string::npos) << err;
   EXPECT_LT(cause, named) << err;
}

TEST(RunnerTest, StandardInputIsTheUntitledDocument) {
   Runner runner({"/dev/stdin"});
   std::string text = twoConstants();
   runner.process.write(text.data(), static_cast<qint64>(text.size()));
   ASSERT_TRUE(runner.finish());
   EXPECT_EQ(runner.out(), "<int 1 >\n<float 2.5 >\n");
   EXPECT_EQ(runner.process.exitCode(), 0);
}

TEST(RunnerTest, FailuresAreReportedAndEndWithANonZeroStatus) {
   struct Case {
      std::string name;
      QStringList arguments;
      std::string stdinText;
      std::string errText;
   };
   DocumentFile good(twoConstants());
   DocumentFile failing(singleNode("f", "TestFail"));
   DocumentFile withInput(R"(<?xml version="1.0" encoding="UTF-8"?>
<Document version="1">
  <Network name="MAIN" type="plain">
    <Node name="c" type="TestCount" />
    <Node name="p" type="TestPace" />
    <NetTerminal kind="input" node="p" terminal="INPUT" name="IN" />
    <NetTerminal kind="output" node="c" terminal="OUTPUT" name="OUT" />
  </Network>
</Document>
)");
   DocumentFile looped(R"(<?xml version="1.0" encoding="UTF-8"?>
<Document version="1">
  <Network name="MAIN" type="plain">
    <Node name="a" type="TestPace" />
    <Node name="b" type="TestPace" />
    <Link id="1" from="a" output="OUTPUT" to="b" input="INPUT" />
    <Link id="2" from="b" output="OUTPUT" to="a" input="INPUT" />
    <NetTerminal kind="output" node="b" terminal="OUTPUT" name="OUT" />
  </Network>
</Document>
)");
   DocumentFile mistyped(R"(<?xml version="1.0" encoding="UTF-8"?>
<Document version="1">
  <Network name="MAIN" type="plain">
    <Node name="list" type="Constant"><Parameter name="VALUE" type="object"
      value="&lt;Vector&lt;ObjectRef&gt; &lt;Vector&lt;float&gt; 1 &gt; &gt;" /></Node>
    <Node name="join" type="Concatenate" />
    <Link id="1" from="list" output="VALUE" to="join" input="INPUT1" />
    <Link id="2" from="list" output="VALUE" to="join" input="INPUT2" />
    <NetTerminal kind="output" node="join" terminal="OUTPUT" name="OUT" />
  </Network>
</Document>
)");
   Case cases[] = {
       {"node failure", {failing.path()}, "", "TestFail always fails"},
       {"input of another type", {mistyped.path()}, "",
        "Cast error: Trying to cast ObjectRef (N2NV6VectorINS_5RCPtrINS_6ObjectEEEEE) into N2NV6VectorIfEE "
        "(Vector<ObjectRef> given where Vector<float> is expected)\n"},
       {"loop of links", {looped.path()}, "", "Node b: frame 0 of output OUTPUT depends on itself"},
       {"input node", {withInput.path()}, "", "QtRunContext::run() - main network has input node"},
       {"missing file", {"/nonexistent/doc.n"}, "", "Cannot open document file '/nonexistent/doc.n': No such file or directory"},
       {"a folder", {failing.folder()}, "", "Cannot read document file '" + failing.folder().toStdString() + "': Is a directory"},
       // Every document is loaded before any runs.
       {"one of two missing", {good.path(), "/nonexistent/doc.n"}, "", "'/nonexistent/doc.n': No such file"},
       // There are no options but help and a first --editor.
       {"an option", {"--verbose", good.path()}, "", "Cannot open document file '--verbose': No such file or directory"},
       {"editor option later", {good.path(), "--editor"}, "", "Cannot open document file '--editor': No such file"},
       {"empty standard input", {"/dev/stdin"}, "", ""},
       {"malformed", {"/dev/stdin"}, "<Document", ""},
       {"chain too long", {"/dev/stdin"}, deepDocument(100001, false), "; at most 100000 can run"},
   };
   for (Case &c : cases) {
      Runner runner(c.arguments);
      runner.process.write(c.stdinText.data(), static_cast<qint64>(c.stdinText.size()));
      ASSERT_TRUE(runner.finish()) << c.name;
      EXPECT_EQ(runner.process.exitStatus(), QProcess::NormalExit) << c.name;
      EXPECT_NE(runner.process.exitCode(), 0) << c.name;
      EXPECT_NE(runner.err().find(c.errText), std::string::npos) << c.name << ": " << runner.err();
      EXPECT_EQ(runner.out(), "") << c.name;
   }
}

// A subnet_param whose source has no value: the node's refusal names that
// source and why it has none, whether the node reads the parameter when it is
// made (Constant) or when it is initialised (Sound).
TEST(RunnerTest, AParameterWithoutItsSourceNamesTheSource) {
   struct Case {
      std::string name;
      std::string document;
      std::vector<std::string> said;
   };
   const Case cases[] = {
       {"no such document parameter",
        R"(<Parameter name="AUDIO" type="string" value="chirp.raw"/><Parameter name="RATE" type="int" value="8"/>
  <Network name="MAIN" type="plain">
    <Node name="file" type="Sound"><Parameter name="DEVICE" type="subnet_param" value="AUDIOX"/>
      <Parameter name="DUMMY" type="bool" value="true"/><Parameter name="MODE" type="string" value="R"/></Node>
    <NetTerminal kind="output" node="file" terminal="OUTPUT" name="OUT"/>
  </Network>)",
        {"Missing parameter DEVICE\n",
         "Node 'file' of network 'MAIN': parameter 'DEVICE' takes its value from the document parameter 'AUDIOX', "
         "which the document does not have (its parameters: AUDIO, RATE)\n",
         "Node file of network MAIN could not be initialised"}},
       {"a document without parameters",
        R"(<Network name="MAIN" type="plain">
    <Node name="k" type="Constant"><Parameter name="VALUE" type="subnet_param" value="GAIN"/></Node>
    <NetTerminal kind="output" node="k" terminal="VALUE" name="OUT"/>
  </Network>)",
        {"parameter 'VALUE' takes its value from the document parameter 'GAIN', which the document does not have "
         "(it has no parameters)\n"}},
       {"an empty document parameter",
        R"(<Parameter name="GAIN" type="float" value=""/>
  <Network name="MAIN" type="plain">
    <Node name="k" type="Constant"><Parameter name="VALUE" type="subnet_param" value="GAIN"/></Node>
    <NetTerminal kind="output" node="k" terminal="VALUE" name="OUT"/>
  </Network>)",
        {"Node 'k' of network 'MAIN': parameter 'VALUE' takes its value from the document parameter 'GAIN', which "
         "has no value\n"}},
       {"inside a sub-network",
        R"(<Network name="MAIN" type="plain">
    <Node name="outer" type="inner"/>
    <NetTerminal kind="output" node="outer" terminal="OUT" name="OUT"/>
  </Network>
  <Network name="inner" type="plain">
    <Node name="k" type="Constant"><Parameter name="VALUE" type="subnet_param" value="X"/></Node>
    <NetTerminal kind="output" node="k" terminal="VALUE" name="OUT"/>
  </Network>)",
        {"Missing parameter VALUE\n",
         "Node 'k' of network 'inner': parameter 'VALUE' takes its value from parameter 'X' of node 'outer', which "
         "has no value\n",
         "Node 'outer' of network 'MAIN': cannot build its network 'inner'"}},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      DocumentFile doc(R"(<?xml version="1.0" encoding="UTF-8"?><Document version="1">)" + c.document +
                       "</Document>\n");
      Runner runner({doc.path()});
      ASSERT_TRUE(runner.finish());
      EXPECT_NE(runner.process.exitCode(), 0);
      EXPECT_EQ(runner.out(), "");
      const std::string err = runner.err();
      std::size_t at = 0;
      for (const std::string &said : c.said) {
         at = err.find(said, at);
         EXPECT_NE(at, std::string::npos) << said << " in order in " << err;
         if (at == std::string::npos) break;
      }
   }
}

// Loading is linear in the document, and the document's thread has the stack
// its deepest accepted chain needs.
TEST(RunnerTest, RunsDeepDocuments) {
#ifdef __SANITIZE_THREAD__
   // ThreadSanitizer follows calls on a stack of its own, of 64 Ki frames.
   const int chain = 20000;
#else
   const int chain = 80000;
#endif
   for (const bool nested : {false, true}) {
      DocumentFile doc(deepDocument(nested ? 10000 : chain, nested));
      Runner runner({doc.path()});
      ASSERT_TRUE(runner.finish()) << nested;
      EXPECT_EQ(runner.process.exitStatus(), QProcess::NormalExit) << nested;
      EXPECT_EQ(runner.out(), "<int 0 >\n") << nested << runner.err();
   }
}

TEST(RunnerTest, ScansEveryNorvanePathEntryAndReportsBrokenLibraries) {
   QTemporaryDir broken;
   QFile junk(broken.filePath("libbroken.tlb"));
   ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
   junk.write("not a library");
   junk.close();
   DocumentFile doc(twoConstants());
   QProcessEnvironment env;
   env.insert("NORVANE_PATH_EXTRA", broken.path() + "=ignored");
   Runner runner({doc.path()}, env);
   ASSERT_TRUE(runner.finish());
   // One whole line, after the path: "... FAILED. Error message : " and the reason.
   const QRegularExpression line("^Loading : " + QRegularExpression::escape(broken.filePath("libbroken.tlb")) +
                                     "\\.\\.\\. FAILED\\. Error message : \\S.*$",
                                 QRegularExpression::MultilineOption);
   EXPECT_TRUE(line.match(QString::fromStdString(runner.err())).hasMatch()) << runner.err();
   EXPECT_EQ(runner.out(), "<int 1 >\n<float 2.5 >\n");
}

// A runner in <prefix>/bin finds the toolboxes of <prefix>/lib/norvane/toolbox
// without NORVANE_PATH, and says where it looked when there are none.
TEST(RunnerTest, FindsTheToolboxesOfItsOwnInstallation) {
   QTemporaryDir prefix;
   ASSERT_TRUE(QDir(prefix.path()).mkpath("bin"));
   const QString program = prefix.filePath("bin/qtvane");
   ASSERT_TRUE(QFile::copy(QTVANE_PATH, program));
   DocumentFile doc(countingLoop(5, 0));
   auto run = [&] {
      QProcess process;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      for (const QString &key : env.keys())
         if (key.startsWith("NORVANE_PATH")) env.remove(key);
      env.insert("NORVANE_ANNOUNCE_ADDRESS", "127.0.0.1");
      process.setProcessEnvironment(env);
      process.start(program, {doc.path()});
      EXPECT_TRUE(process.waitForFinished(30000));
      return std::pair(process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString());
   };
   const QString folder = QDir::cleanPath(prefix.filePath("lib/norvane/toolbox"));
   auto [out, err] = run();
   EXPECT_NE(err.find("No toolbox was loaded; looked in " + folder.toStdString() + ", "), std::string::npos) << err;
   EXPECT_EQ(out, "");

   ASSERT_TRUE(QDir(prefix.path()).mkpath("lib/norvane/toolbox"));
   ASSERT_TRUE(QFile::copy(TEST_TOOLBOX_DIR "/libnvtest.tlb", folder + "/libnvtest.tlb"));
   std::tie(out, err) = run();
   EXPECT_EQ(out, "<int 4 >\n") << err;
   EXPECT_EQ(err.find("No toolbox"), std::string::npos) << err;
}

// The lines of a traced counting loop: "<int 0 >" up to the last, none missing
// or cut; the number of lines, or -1 when they are not that.
static int countedLines(const std::string &out) {
   int n = 0;
   std::size_t at = 0;
   for (std::size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1, ++n)
      if (out.compare(at, end - at, "<int " + std::to_string(n) + " >") != 0) return -1;
   return at == out.size() ? n : -1;
}

// SIGTERM and SIGINT stop a looping document between frames; it ends as a
// finished run does and the runner with status 0.
TEST(RunnerTest, StopSignalsEndTheRunBetweenFrames) {
   for (int signal : {SIGTERM, SIGINT}) {
      DocumentFile doc(countingLoop(1000000, 1000, 0, true));
      Runner runner({doc.path()});
      ASSERT_TRUE(runner.waitForLines(20)) << runner.err();
      ::kill(static_cast<pid_t>(runner.process.processId()), signal);
      ASSERT_TRUE(runner.finish()) << signal;
      EXPECT_EQ(runner.process.exitStatus(), QProcess::NormalExit) << signal;
      EXPECT_EQ(runner.process.exitCode(), 0) << signal << runner.err();
      EXPECT_NE(runner.err().find("Stop requested: every document ends at its next frame\n"), std::string::npos);
      EXPECT_NE(runner.err().find("User stop caught\n"), std::string::npos) << runner.err();
      EXPECT_GE(countedLines(runner.out()), 20) << runner.out();
   }
}

// A node that never returns to its network cannot be stopped between frames:
// the runner then ends on its own, saying so, with a failure status. The stop
// is sent once the node says it hangs, not earlier: a stop that reaches the
// runner between two frames ends the run cleanly.
TEST(RunnerTest, ADocumentThatDoesNotStopEndsTheRunnerAfterAGrace) {
   // The traced counting loop, its pacer swapped for a node that hangs at frame 1.
   std::string text = countingLoop(1000000, 0, 0, true);
   const std::string pacer = R"(<Node name="pace" type="TestPace"><Parameter name="MICROS" type="int" value="0" /></Node>)";
   ASSERT_NE(text.find(pacer), std::string::npos);
   text.replace(text.find(pacer), pacer.size(),
                R"(<Node name="pace" type="TestHang"><Parameter name="AT" type="int" value="1" /></Node>)");
   DocumentFile doc(text);
   Runner runner({doc.path()});
   ASSERT_TRUE(runner.waitForLines(2)) << runner.err();
   ASSERT_EQ(runner.out(), "<int 0 >\nhanging\n");
   runner.process.terminate();
   ASSERT_TRUE(runner.finish());
   EXPECT_EQ(runner.process.exitStatus(), QProcess::NormalExit);
   EXPECT_EQ(runner.process.exitCode(), 1);
   EXPECT_NE(runner.err().find("A document did not stop within 3 s; ending without its cleanup\n"), std::string::npos)
       << runner.err();
   EXPECT_EQ(runner.out(), "<int 0 >\nhanging\n");
}

// A recording that talker 1 of the test toolbox fills with `frames` frames of
// 256 samples as fast as it can, after which the next frame never returns.
static std::string recordingThatHangs(int frames) {
   return R"(<?xml version="1.0" encoding="UTF-8"?>
<Document version="1">
  <Network name="MAIN" type="plain">
    <Node name="loop" type="frames" />
    <NetTerminal kind="output" node="loop" terminal="RECORDED" name="RECORDED" />
  </Network>
  <Network name="frames" type="iterator">
    <Node name="count" type="TestCount" />
    <Node name="below" type="TestBelow"><Parameter name="LIMIT" type="int" value="1000000" /></Node>
    <Node name="talker" type="TestTalker" />
    <Node name="hang" type="TestHang"><Parameter name="AT" type="int" value=")" +
          std::to_string(frames) + R"(" /></Node>
    <Node name="record" type="SaveWav"><Parameter name="BASENAME" type="string" value="recorded_" /></Node>
    <Link id="1" from="count" output="OUTPUT" to="below" input="INPUT" />
    <Link id="2" from="talker" output="SOURCES" to="hang" input="INPUT" />
    <Link id="3" from="hang" output="OUTPUT" to="record" input="SOURCES" />
    <Link id="4" from="talker" output="POSITIONS" to="record" input="SRC_POS" />
    <NetTerminal kind="output" node="record" terminal="OUTPUT" name="RECORDED" />
    <NetTerminal kind="condition" node="below" terminal="OUTPUT" name="GO" />
  </Network>
</Document>
)";
}

// A recording in progress when the runner ends without its cleanup is on disk
// as a WAV file that python's wave module reads, its header counting exactly
// the samples it holds: those of the talker's ramp, at most the last second
// of them missing.
TEST(RunnerTest, AForcedEndLeavesTheRecordingsInProgressReadable) {
   constexpr int frames = 600;
   DocumentFile doc(recordingThatHangs(frames));
   Runner runner({doc.path()}, {}, doc.folder());
   ASSERT_TRUE(runner.waitForLines(1)) << runner.err();
   ASSERT_EQ(runner.out(), "hanging\n");
   runner.process.terminate();
   ASSERT_TRUE(runner.finish());
   EXPECT_EQ(runner.process.exitCode(), 1);
   EXPECT_NE(runner.err().find("A document did not stop within 3 s; ending without its cleanup\n"), std::string::npos)
       << runner.err();

   const int recorded = frames * 256 / 3;
   QProcess python;
   python.start("/usr/bin/python3", {"-c", R"(
import os, sys, wave
path = sys.argv[1]
with wave.open(path, "rb") as w:
    assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (1, 2, 16000), w.getparams()
    n = w.getnframes()
    data = w.readframes(n)
assert len(data) == 2 * n, "the header counts samples the file lacks"
assert os.path.getsize(path) == 44 + 2 * n, "the file holds samples the header does not count"
got = [int.from_bytes(data[2 * j:2 * j + 2], "little", signed=True) for j in range(n)]
assert got == [30 * (3 * j % 256) for j in range(n)], "samples differ from the ramp"
print(n)
)", doc.folder() + "/recorded_1.wav"});
   ASSERT_TRUE(python.waitForFinished(30000));
   EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
   const int held = python.readAllStandardOutput().trimmed().toInt();
   EXPECT_LE(held, recorded);
   EXPECT_GE(held, recorded - 16000) << "more than a second of " << recorded << " samples is missing";
}

// A shell command line run in a folder, with the runner's environment; its
// exit status.
static int runShell(const QString &command, const QString &folder) {
   QProcess shell;
   QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
   env.insert("NORVANE_ANNOUNCE_ADDRESS", "127.0.0.1");
   env.insert("NORVANE_PATH", TEST_TOOLBOX_DIR);
   env.insert("QTVANE", QTVANE_PATH);
   shell.setProcessEnvironment(env);
   shell.setWorkingDirectory(folder);
   shell.start("/bin/sh", {"-c", command});
   EXPECT_TRUE(shell.waitForFinished(60000)) << command.toStdString();
   return shell.exitCode();
}

// Save to /dev/stdout and /dev/stderr writes through the runner's own streams:
// what it prints is the same whether standard output is a pipe or a regular
// file (one that held more before, too), and with 2>&1 into one file.
TEST(RunnerTest, OutputRedirectedToAFileIsTheOutputOfAPipe) {
   // Each count goes to standard error, then to standard output.
   std::string text = countingLoop(30, 0);
   const std::string direct = R"(<Link id="1" from="count" output="OUTPUT" to="pace" input="INPUT" />)";
   ASSERT_NE(text.find(direct), std::string::npos);
   text.replace(text.find(direct), direct.size(),
                R"(<Node name="err" type="Save"><Parameter name="FILENAME" type="string" value="/dev/stderr" /></Node>
    <Node name="out" type="Save"><Parameter name="FILENAME" type="string" value="/dev/stdout" /></Node>
    <Link id="1" from="count" output="OUTPUT" to="err" input="INPUT" />
    <Link id="4" from="err" output="OUTPUT" to="out" input="INPUT" />
    <Link id="5" from="out" output="OUTPUT" to="pace" input="INPUT" />)");
   DocumentFile doc(text);
   const QString folder = doc.folder();
   std::string expected;
   for (int i = 0; i < 30; i++) expected += "<int " + std::to_string(i) + " >\n";
   expected += "<int 29 >\n";
   const std::string longer(10 * expected.size(), 'x');
   std::ofstream(folder.toStdString() + "/file.txt") << longer;

   ASSERT_EQ(runShell("\"$QTVANE\" doc.n 2>/dev/null | cat > piped.txt", folder), 0);
   ASSERT_EQ(runShell("\"$QTVANE\" doc.n 2>/dev/null > file.txt", folder), 0);
   EXPECT_EQ(fileText(folder.toStdString() + "/piped.txt"), expected);
   EXPECT_EQ(fileText(folder.toStdString() + "/file.txt"), expected);

   // Both streams in one: the same bytes but for the server's port, up to
   // the document's last line (a sanitizer's report at exit may follow).
   ASSERT_EQ(runShell("\"$QTVANE\" doc.n 2>&1 | cat > both-piped.txt", folder), 0);
   ASSERT_EQ(runShell("\"$QTVANE\" doc.n > both.txt 2>&1", folder), 0);
   const std::string last = "<int 29 >\n<int 29 >\n<int 29 >\n";
   const auto documentPart = [&](const char *name) {
      QString text = QString::fromStdString(fileText(folder.toStdString() + "/" + name));
      const std::string part = text.replace(QRegularExpression("port : \\d+"), "port : N").toStdString();
      const std::size_t end = part.find(last);
      return end == std::string::npos ? part : part.substr(0, end + last.size());
   };
   const std::string both = documentPart("both.txt");
   EXPECT_EQ(both, documentPart("both-piped.txt"));
   EXPECT_NE(both.find("<int 0 >\n<int 0 >\n<int 1 >\n<int 1 >\n"), std::string::npos) << both;
   EXPECT_NE(both.find(last), std::string::npos) << both;
}

// Standard input is refused, while it is read, at the size of the largest
// document file.
TEST(RunnerTest, StandardInputIsBoundedLikeADocumentFile) {
   QTemporaryDir folder;
   // The writer is cut off when the runner stops reading, long before its end.
   EXPECT_EQ(runShell("{ head -c 100000000 /dev/zero || echo cut > cut.txt; } | \"$QTVANE\" /dev/stdin 2> err.txt",
                      folder.path()),
             1);
   const std::string err = fileText(folder.filePath("err.txt").toStdString());
   EXPECT_NE(err.find("The document file '/dev/stdin' is larger than 64 MiB"), std::string::npos) << err;
   EXPECT_EQ(fileText(folder.filePath("cut.txt").toStdString()), "cut\n");
}

// Nothing pulls a main network without outputs: it still succeeds, but the
// runner says why nothing happened.
TEST(RunnerTest, AMainNetworkWithoutOutputsSaysSo) {
   DocumentFile doc(withoutOutputs());
   Runner runner({doc.path()});
   ASSERT_TRUE(runner.finish());
   EXPECT_EQ(runner.process.exitCode(), 0);
   EXPECT_EQ(runner.out(), "");
   const std::string line = "The main network has no output, so nothing is computed\n";
   const std::string err = runner.err();
   ASSERT_NE(err.find(line), std::string::npos) << err;
   EXPECT_EQ(err.find(line), err.rfind(line));
}

// The bundled separation example stopped by SIGTERM while it follows both
// talkers finishes their recordings, as its end would, with status 0.
TEST(RunnerTest, AStoppedSeparationWritesItsRecordings) {
   QFile bundled(EXAMPLES_DIR "/separate.n");
   ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
   QByteArray text = bundled.readAll();
   // Paced at 100 ms a frame, so that the stop comes well before the end.
   const QByteArray direct = R"(<Link id="3" from="audio" output="AUDIO" to="gains" input="INPUT" />)";
   ASSERT_TRUE(text.contains(direct));
   text.replace(direct, R"(<Node name="pace" type="TestPace"><Parameter name="MICROS" type="int" value="100000" /></Node>
    <Link id="3" from="audio" output="AUDIO" to="pace" input="INPUT" />
    <Link id="90" from="pace" output="OUTPUT" to="gains" input="INPUT" />)");
   DocumentFile doc(text.toStdString(), "separate.n");
   ASSERT_TRUE(QFile::link(EXAMPLES_DIR "/talkers8.raw", doc.folder() + "/talkers8.raw"));

   Runner runner({"separate.n"}, {}, doc.folder());
   // Frame 77 of talker 1, followed since frame 41: both talkers have been
   // followed for more than the 30 frames a recording needs, and both still are.
   QElapsedTimer clock;
   clock.start();
   while (runner.out().find("\n77 1 ") == std::string::npos && clock.elapsed() < 60000)
      runner.process.waitForReadyRead(100);
   ASSERT_NE(runner.out().find("\n77 1 "), std::string::npos) << runner.err();
   runner.process.terminate();
   ASSERT_TRUE(runner.finish());
   EXPECT_EQ(runner.process.exitStatus(), QProcess::NormalExit);
   EXPECT_EQ(runner.process.exitCode(), 0) << runner.err();
   EXPECT_EQ(runner.out().find("\n97 "), std::string::npos) << "the run was not stopped";
   const QFileInfoList written = QDir(doc.folder()).entryInfoList({"separated_*.wav"});
   EXPECT_EQ(written.size(), 2) << runner.err();
   for (const QFileInfo &wav : written) EXPECT_GT(wav.size(), 44) << wav.fileName().toStdString();
}

namespace {

// Takes every connection on loopback and never reads from any; the small
// receive buffer makes a sender's bytes back up soon.
class Hoarder {
 public:
   Hoarder() {
      worker = std::thread([this] {
         while (!stopping) {
            pollfd p{listener.fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            held.push_back(fd);
            ++accepted;
         }
      });
   }
   ~Hoarder() {
      stopping = true;
      worker.join();
      for (const int fd : held) ::close(fd);
   }

   LoopbackListener listener{8, 4096};
   std::atomic<int> accepted{0};

 private:
   std::atomic<bool> stopping{false};
   std::vector<int> held;
   std::thread worker;
};

// A loop of frames paced at 5 ms, each traced, that records talker 1 of the
// test toolbox to recorded_1.wav and sends a matrix of matrixBytes to port.
std::string recordingSender(int port, int matrixBytes) {
   const std::string matrix = "&lt;JitterMatrix &lt;id JMTX&gt; &lt;header_size 288&gt; &lt;matrix_id JMTX&gt; "
                              "&lt;matrix_size 288&gt; &lt;planecount 1&gt; &lt;type 0&gt; &lt;dimcount 1&gt; &lt;dim " +
                              std::to_string(matrixBytes) + "&gt; &lt;dimstride 1&gt; &lt;time 0&gt; &lt;data " +
                              std::string(2 * static_cast<std::size_t>(matrixBytes), '5') + "&gt; &gt;";
   return R"(<?xml version="1.0" encoding="UTF-8"?>
<Document version="1" connectionPort="0">
  <Network name="MAIN" type="plain">
    <Node name="loop" type="frames" />
    <NetTerminal kind="output" node="loop" terminal="LAST" name="LAST" />
  </Network>
  <Network name="frames" type="iterator">
    <Node name="count" type="TestCount" />
    <Node name="pace" type="TestPace"><Parameter name="MICROS" type="int" value="5000" /></Node>
    <Node name="trace" type="TestTrace" />
    <Node name="below" type="TestBelow"><Parameter name="LIMIT" type="int" value="1000000" /></Node>
    <Node name="talker" type="TestTalker" />
    <Node name="record" type="SaveWav"><Parameter name="BASENAME" type="string" value="recorded_" /></Node>
    <Node name="matrix" type="Constant"><Parameter name="VALUE" type="object" value=")" +
          matrix + R"(" /></Node>
    <Node name="send" type="QtSendJitterMatrix">
      <Parameter name="HOSTNAME" type="string" value="127.0.0.1" />
      <Parameter name="PORT" type="int" value=")" +
          std::to_string(port) + R"(" />
      <Parameter name="WAITFORCONNECTED" type="int" value="2000" />
    </Node>
    <Link id="1" from="count" output="OUTPUT" to="pace" input="INPUT" />
    <Link id="2" from="pace" output="OUTPUT" to="trace" input="INPUT" />
    <Link id="3" from="count" output="OUTPUT" to="below" input="INPUT" />
    <Link id="4" from="talker" output="SOURCES" to="record" input="SOURCES" />
    <Link id="5" from="talker" output="POSITIONS" to="record" input="SRC_POS" />
    <Link id="6" from="matrix" output="VALUE" to="send" input="JITTERMATRIX" />
    <NetTerminal kind="output" node="trace" terminal="OUTPUT" name="LAST" />
    <NetTerminal kind="output" node="record" terminal="OUTPUT" name="RECORDED" />
    <NetTerminal kind="output" node="send" terminal="BOOLWRITE" name="SENT" />
    <NetTerminal kind="condition" node="below" terminal="OUTPUT" name="GO" />
  </Network>
</Document>
)";
}

std::uint32_t littleEndian32(const std::string &bytes, std::size_t at) {
   std::uint32_t v = 0;
   for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
   return v;
}

}  // namespace

// A matrix sender whose peer never reads holds no frame for long: the run goes
// on past full send buffers, and SIGTERM still ends it with its cleanup, so
// the recording is written whole, its header sizes matching its data.
TEST(RunnerTest, AStoppedRunWithAStalledSenderWritesItsRecordings) {
   Hoarder peer;
   DocumentFile doc(recordingSender(peer.listener.port, 256 << 10));
   Runner runner({doc.path()}, {}, doc.folder());
   const auto stalls = [&] { return occurrences(runner.out(), "WriteJitterMatrix -> ERROR\n"); };
   QElapsedTimer clock;
   clock.start();
   while ((stalls() < 2 || runner.out().find("<int 40 >\n") == std::string::npos) && clock.elapsed() < 20000 &&
          runner.process.state() == QProcess::Running)
      runner.process.waitForReadyRead(100);
   EXPECT_GE(stalls(), 2) << runner.err();
   EXPECT_NE(runner.out().find("<int 40 >\n"), std::string::npos) << "frames were held";
   EXPECT_GE(peer.accepted, 2);
   runner.process.terminate();
   ASSERT_TRUE(runner.finish());
   EXPECT_EQ(runner.process.exitStatus(), QProcess::NormalExit);
   EXPECT_EQ(runner.process.exitCode(), 0) << runner.err();
   const std::string wav = fileText((doc.folder() + "/recorded_1.wav").toStdString());
   ASSERT_GT(wav.size(), 44u + 40 * 256 / 3 * 2) << runner.err();
   EXPECT_EQ(wav.compare(0, 4, "RIFF"), 0);
   EXPECT_EQ(littleEndian32(wav, 4), wav.size() - 8);
   EXPECT_EQ(wav.compare(36, 4, "data"), 0);
   EXPECT_EQ(littleEndian32(wav, 40), wav.size() - 44);
}
