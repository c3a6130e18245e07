/*
 * Runs small networks of the Constant, Load, Save and Sequence nodes and checks the frames they
 * give and the text of their failures. Each test adds nodes, joins their named terminals, declares
 * outputs, initializes, and then reads frames with getOutput(index, frame), where index follows
 * the order of the declareOutput calls. Load and Save already open their files during
 * initialization, so file errors are expected there, while errors in computed values appear when a
 * frame is asked for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "Network.h"
#include "nvtest.h"
#include "testnodes.h"

using namespace NV;
using namespace NV::test;

namespace {

// Load and Save both take their path from FILENAME, so one helper serves both.
ParameterSet fileParameter(const std::string &path) {
   ParameterSet params;
   params.add("FILENAME", ObjectRef(new String(path)));
   return params;
}

// Builds into net a counter whose frames a Save node writes to path.
void countInto(Network &net, const std::string &path) {
   net.addNode(new Counter("count", ParameterSet()));
   net.addNode("Save", "save", fileParameter(path));
   net.connect("count", "OUTPUT", "save", "INPUT");
   net.declareOutput("OUTPUT", "save", "OUTPUT");
   // Comes before the caller's initialize; the empty set names no look-ahead or look-back.
   net.request(0, ParameterSet());
}

}  // namespace

TEST(EngineNodeTest, RegisteredWithoutPictures) {
   std::vector<std::string> names = Node::nodeTypeNames();
   for (const char *type : {"Constant", "Load", "Save", "Sequence"}) {
      // The type must be listed before its null picture means anything: a null alone could also
      // come from an unknown type.
      EXPECT_NE(std::find(names.begin(), names.end(), type), names.end()) << type;
      EXPECT_EQ(Node::getXPM(type), nullptr) << type;
   }
}

TEST(EngineNodeTest, ConstantGivesTheSameObjectEveryFrame) {
   ParameterSet params;
   ObjectRef value(new String("hello"));
   params.add("VALUE", value);
   Network net("MAIN", ParameterSet());
   net.addNode("Constant", "c", params);
   net.declareOutput("VALUE", "c", "VALUE");
   net.initialize();
   // Compares addresses, not text, so an equal copy would fail. Going from frame 1 to 7 shows that
   // skipped frames make no difference.
   for (int frame : {0, 1, 7}) EXPECT_EQ(net.getOutput(0, frame).get(), value.get());
   // The missing VALUE is reported by addNode itself, before any initialization.
   EXPECT_NE(thrownText([&] { net.addNode("Constant", "empty", ParameterSet()); }).find("Missing parameter VALUE"),
             std::string::npos);
}

TEST(EngineNodeTest, SaveEmptiesItsFileThenAppendsEachFrameInOrder) {
   const std::string path = scratchFile("save.txt");
   {
      // The inner block closes the stream, so the old line is in the file before the network opens
      // it.
      std::ofstream old(path);
      old << "stale\n";
   }
   Network net("MAIN", ParameterSet());
   countInto(net, path);
   net.initialize();
   // Initialization alone has emptied the file; no frame has been asked for yet.
   EXPECT_EQ(fileContents(path), "");

   // Asking for frame 2 first makes Save write 0 and 1 before it, so three requests for two
   // different frames end in four lines.
   EXPECT_EQ(intOf(net.getOutput(0, 2)), 2);
   EXPECT_EQ(intOf(net.getOutput(0, 2)), 2);  // from its buffer, not written again
   EXPECT_EQ(intOf(net.getOutput(0, 3)), 3);
   EXPECT_EQ(fileContents(path), "<int 0 >\n<int 1 >\n<int 2 >\n<int 3 >\n");

   // A second initialization starts the file over rather than appending to the last run.
   net.initialize();
   EXPECT_EQ(fileContents(path), "");
   std::remove(path.c_str());
}

// The file and the system's reason: for a folder that does not exist when
// the file is opened, for a full disk at the frame that meets it.
TEST(EngineNodeTest, SaveFailuresGiveTheSystemsReason) {
   // The scratch path serves as a folder name here, and no folder is made for it.
   const std::string absent = scratchFile("absent") + "/save.txt";
   Network folderless("MAIN", ParameterSet());
   countInto(folderless, absent);
   std::string text = thrownText([&] { folderless.initialize(); });
   EXPECT_NE(text.find("Node save: cannot open " + absent + " for writing: No such file or directory"),
             std::string::npos)
       << text;

   Network full("MAIN", ParameterSet());
   // On Linux /dev/full opens normally and fails each write with ENOSPC, so initialize passes and
   // the error belongs to frame 0.
   countInto(full, "/dev/full");
   full.initialize();
   // The error can only show here if the frame's text reaches the device within this call instead
   // of waiting in a stream buffer.
   text = thrownText([&] { full.getOutput(0, 0); });
   EXPECT_NE(text.find("Node save: cannot write to /dev/full: No space left on device"), std::string::npos) << text;
}

TEST(EngineNodeTest, LoadReadsOneObjectAtInitialization) {
   const std::string path = scratchFile("load.txt");
   {
      std::ofstream out(path);
      // The leading blanks have to be skipped, and the backslash in the file keeps the blank
      // inside the string instead of ending it.
      out << "  <String some\\ text >\n";
   }
   Network net("MAIN", ParameterSet());
   net.addNode("Load", "load", fileParameter(path));
   net.declareOutput("OUTPUT", "load", "OUTPUT");
   net.initialize();
   ObjectRef first = net.getOutput(0, 0);
   EXPECT_EQ(object_cast<String>(first), "some text");
   // The same address at a later frame shows that the object is shared, not read again.
   EXPECT_EQ(net.getOutput(0, 5).get(), first.get());
   std::remove(path.c_str());
}

TEST(EngineNodeTest, LoadFailuresNameTheNodeAndFile) {
   const std::string missing = scratchFile("missing.txt");
   Network absent("MAIN", ParameterSet());
   absent.addNode("Load", "load", fileParameter(missing));
   EXPECT_NE(thrownText([&] { absent.initialize(); }).find("Node load: cannot open " + missing + ": No such file or directory"),
             std::string::npos);

   const std::string bad = scratchFile("bad.txt");
   {
      std::ofstream out(bad);
      // The file opens, so this reaches the second kind of failure: parsing stops at its first
      // character, g.
      out << "garbage";
   }
   Network broken("MAIN", ParameterSet());
   broken.addNode("Load", "load", fileParameter(bad));
   // The chain has to hold both the parser's reason and the node's entry with the file name.
   std::string text = thrownText<ExceptionStack>([&] { broken.initialize(); });
   EXPECT_NE(text.find("Expected '<' or '{' (got 'g')\n"), std::string::npos) << text;
   EXPECT_NE(text.find("Node load: cannot read an object from " + bad), std::string::npos) << text;
   std::remove(bad.c_str());
}

TEST(EngineNodeTest, SequenceGivesTheElementOfEachFrameUntilTheEnd) {
   ParameterSet list;
   list.add("VALUE", parse("<Vector<ObjectRef> <int 3 > <String b > >"));
   Network net("MAIN", ParameterSet());
   net.addNode("Constant", "list", list);
   net.addNode("Sequence", "seq", ParameterSet());
   net.connect("list", "VALUE", "seq", "INPUT");
   net.declareOutput("OUTPUT", "seq", "OUTPUT");
   net.declareOutput("NOT_END", "seq", "NOT_END");
   start(net);
   // Frame 1 is asked for before frame 0: elements are picked by frame number, not consumed in
   // turn.
   EXPECT_EQ(print(net.getOutput(0, 1)), "<String b >");
   EXPECT_EQ(print(net.getOutput(0, 0)), "<int 3 >");
   for (int frame : {0, 1}) EXPECT_TRUE(dereference_cast<bool>(net.getOutput(1, frame)));
   // With two elements, NOT_END turns false at frame 2 and stays so. It can be asked past the end,
   // while OUTPUT throws there.
   for (int frame : {2, 9}) EXPECT_FALSE(dereference_cast<bool>(net.getOutput(1, frame)));
   EXPECT_NE(thrownText<NodeException>([&] { net.getOutput(0, 2); }).find("Node seq: no element 2 in a list of 2"),
             std::string::npos);

   ParameterSet notAList;
   notAList.add("VALUE", intValue(4));
   Network wrong("MAIN", ParameterSet());
   wrong.addNode("Constant", "four", notAList);
   wrong.addNode("Sequence", "seq", ParameterSet());
   wrong.connect("four", "VALUE", "seq", "INPUT");
   wrong.declareOutput("NOT_END", "seq", "NOT_END");
   start(wrong);
   // The wrong type is met when a frame is computed, not in start, and even NOT_END needs a real
   // list.
   EXPECT_NE(thrownText<NodeException>([&] { wrong.getOutput(0, 0); })
                 .find("Node seq: INPUT must be a Vector<ObjectRef>, not int"),
             std::string::npos);
}
