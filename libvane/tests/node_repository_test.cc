/*
 * Tests the node descriptor repository: how its records print, how descriptor files below a folder
 * are scanned, what documents take from the result, how descriptors are checked against registered
 * node types, and how toolbox libraries and folders are found. The repository is reached through
 * static calls, so the tests of this program share its state. Tests that scan therefore use a
 * fixture that writes files to a temporary folder, scans that folder, and empties the repository
 * of them again on teardown.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "UIDocument.h"
#include "UINodeRepository.h"
#include "nvtest.h"
#include "testnodes.h"

using namespace NV;
namespace fs = std::filesystem;

namespace {

// Goes through operator<<, so expectations compare the exact text, trailing blanks included.
template <class T>
std::string printed(const T &value) {
   std::ostringstream out;
   out << value;
   return out.str();
}

// A folder of toolbox files, gone with the test; the repository is rebuilt
// without it afterwards.
class ToolboxFolder : public ::testing::Test {
 protected:
   // The process id keeps test programs that run at the same time out of each other's folder.
   // Tests within one process reuse the path in turn, which is why TearDown has to remove it.
   fs::path root = fs::temp_directory_path() / ("toolbox-" + std::to_string(getpid()));

   void SetUp() override { fs::create_directories(root); }
   void TearDown() override {
      // The repository outlives the fixture: without this scan of no folders, types such as Gain
      // would still be found by the tests that follow.
      UINodeRepository::Scan(std::vector<std::string>{});
      fs::remove_all(root);
   }
   // Creates the parent folders first, since a stream does not make them. Writing to the same path
   // again replaces the earlier text.
   void write(const std::string &relative, const std::string &text) {
      fs::create_directories((root / relative).parent_path());
      std::ofstream(root / relative, std::ios::binary) << text;
   }
};

// Type names are written with &lt; because XML does not allow a bare < in an attribute; the scan
// is expected to give Vector<float>. The second type reuses the name of the built-in Constant, to
// show which of the two is kept.
const char audioDescriptor[] = R"(<?xml version="1.0"?>
<Toolbox>
  <NodeType name="Gain" category="Signal:Audio" icon="gain.svg" require="FFT">
    <Description>Multiplies a frame.</Description>
    <Input name="INPUT" type="Vector&lt;float>" description="The frame."/>
    <Output name="OUTPUT" type="Vector&lt;float>"/>
    <Parameter name="GAIN" type="float" value="1" description="The factor."/>
    <Parameter name="MODE" type="string" value="a;b;" description=""/>
  </NodeType>
  <NodeType name="Constant" category="Shadowed"/>
</Toolbox>
)";

}  // namespace

TEST(ModelPrinterTest, ItemInfoAndNodeInfo) {
   EXPECT_EQ(printed(ItemInfo{}), "  name:  \n  type:  \n  value: \n  desc:  \n");
   EXPECT_EQ(printed(ItemInfo{"N", "int", "3", "count"}), "  name:  N\n  type:  int\n  value: 3\n  desc:  count\n");

   NodeInfo empty;
   // A record nobody filled in prints KIND: 1, while the builtin one below prints KIND: 0, so a
   // kind that was not set does not pass for builtin.
   EXPECT_EQ(printed(empty),
             "INPUTS: \nOUTPUTS: \nPARAMETERS: \nCATEGORY: \nDESCRIPTION: \nSOURCEFILE: \nREQUIRELIST: \nKIND: 1\n"
             "ICON: \n");

   NodeInfo info;
   // Outputs stay empty between two filled lists, which shows that an empty list still prints its
   // heading.
   info.inputs.push_back(new ItemInfo{"IN", "any", "", "in"});
   info.params.push_back(new ItemInfo{"P", "int", "2", ""});
   info.category = "A:B";
   info.description = "d";
   info.sourceFile = "f";
   info.requireList = "r";
   info.icon = "i.svg";
   info.kind = NodeInfo::builtin;
   EXPECT_EQ(printed(info),
             "INPUTS: \n  name:  IN\n  type:  any\n  value: \n  desc:  in\nOUTPUTS: \nPARAMETERS: \n  name:  P\n"
             "  type:  int\n  value: 2\n  desc:  \nCATEGORY: A:B\nDESCRIPTION: d\nSOURCEFILE: f\nREQUIRELIST: r\n"
             "KIND: 0\nICON: i.svg\n");
}

TEST_F(ToolboxFolder, ScanReadsDescriptorsUnderTheFolders) {
   write("audio/audio.nodes.xml", audioDescriptor);
   // This Gain competes with the one in audio/ and must lose. Delay has nothing but a name, which
   // is enough to be listed.
   write("b/more.nodes.xml", "<Toolbox><NodeType name=\"Gain\" category=\"Second\"/>\n"
                             "<NodeType name=\"Delay\"/></Toolbox>");
   // The name lacks the .nodes.xml ending, so this text, which is not XML, must not be parsed.
   write("b/ignored.xml", "not a descriptor");
   // The second folder does not exist; it is passed over without spoiling the scan of the first.
   UINodeRepository::Scan(std::vector<std::string>{root.string(), (root / "missing").string()});

   const NodeInfo *gain = UINodeRepository::Find("Gain");
   ASSERT_NE(gain, nullptr);
   EXPECT_EQ(gain->category, "Signal:Audio");  // the first descriptor of a type wins
   EXPECT_EQ(gain->description, "Multiplies a frame.");
   EXPECT_EQ(gain->icon, "gain.svg");
   EXPECT_EQ(gain->requireList, "FFT");
   EXPECT_EQ(gain->sourceFile, (root / "audio/audio.nodes.xml").string());
   EXPECT_EQ(gain->kind, NodeInfo::toolbox);
   EXPECT_EQ(*gain->inputs.at(0), (ItemInfo{"INPUT", "Vector<float>", "", "The frame."}));
   // The descriptor gives this output no description, which reads as an empty string and not as an
   // error.
   EXPECT_EQ(*gain->outputs.at(0), (ItemInfo{"OUTPUT", "Vector<float>", "", ""}));
   EXPECT_EQ(gain->params.size(), 2u);
   // The scanned file also describes Constant, but the built-in entry was there first, so the kind
   // stays builtin.
   EXPECT_EQ(UINodeRepository::Find("Constant")->kind, NodeInfo::builtin);
   EXPECT_EQ(UINodeRepository::Find("Nothing"), nullptr);
   // Sorted by name, each type once: four built-in types plus Gain and Delay, although Gain and
   // Constant were described twice.
   EXPECT_EQ(UINodeRepository::Available(),
             (std::vector<std::string>{"Constant", "Delay", "Gain", "Load", "Save", "Sequence"}));
   EXPECT_EQ(UINodeRepository::Begin()->first, "Constant");
   EXPECT_EQ(std::distance(UINodeRepository::Begin(), UINodeRepository::End()), 6);

   // A node of a described type takes its terminals and parameter defaults.
   UIDocument doc("d");
   UINode *node = doc.addNetwork("MAIN", UINetwork::plain)->createNode("g", "Gain", 0, 0);
   EXPECT_EQ(node->getInputs().at(0)->getType(), "Vector<float>");
   const std::vector<ItemInfo *> &params = node->getParameters()->get_textParams();
   ASSERT_EQ(params.size(), 2u);
   EXPECT_EQ(*params[0], (ItemInfo{"GAIN", "float", "1", "The factor."}));
   // A choice starts at its first entry, never at the list.
   EXPECT_EQ(params[1]->value, "a");
   // Current values and defaults are separate: the node starts at "a", while the default keeps the
   // whole list "a;b;" with its choices.
   EXPECT_EQ(node->getParameters()->get_defaultTextParams()[1]->value, "a;b;");
   // Values equal to the defaults are kept in the file too: only empty ones are left out.
   int size;
   // The caller owns the buffer and releases it with free. The string is built from pointer and
   // size, so it does not depend on a terminating zero.
   char *text = doc.saveToMemory(size);
   EXPECT_NE(std::string(text, size).find("<Parameter name=\"GAIN\" type=\"float\" value=\"1\" />"), std::string::npos);
   free(text);

   // A loaded node has only what its document gives: the rest stays absent,
   // so that the node's own default or refusal applies when it is built.
   std::unique_ptr<UIDocument> loaded = NV::test::loadedDocument(R"(
  <Network name="MAIN" type="plain">
    <Node name="g" type="Gain"><Parameter name="MODE" type="string" value="b"/></Node>
  </Network>)");
   const std::vector<ItemInfo *> &given = loaded->getNetworkNamed("MAIN")->getNodeNamed("g")->getParameters()->get_textParams();
   ASSERT_EQ(given.size(), 2u);
   // GAIN is still listed, in the descriptor's order and with its type and description, but its
   // value is empty and not the default "1".
   EXPECT_EQ(*given[0], (ItemInfo{"GAIN", "float", "", "The factor."}));
   EXPECT_EQ(given[1]->value, "b");
}

TEST_F(ToolboxFolder, MalformedDescriptorNamesFileAndLine) {
   write("a.nodes.xml", "<Toolbox>\n  <NodeType name=\"X\">\n    <Parameter name=\"P\" type=\"number\"/>\n"
                        "  </NodeType>\n</Toolbox>\n");
   const std::string text = NV::test::thrownText([&] { UINodeRepository::Scan(std::vector<std::string>{root.string()}); });
   EXPECT_NE(text.find((root / "a.nodes.xml").string() + ", line 3: unknown parameter type 'number'"), std::string::npos)
       << text;
   // The repository stays as it was.
   EXPECT_NE(UINodeRepository::Find("Load"), nullptr);
   // X was already being read when its parameter failed, so finding it here would mean that a
   // failed scan leaves half its work behind.
   EXPECT_EQ(UINodeRepository::Find("X"), nullptr);

   write("a.nodes.xml", "<Toolbox><NodeType name=\"X\"><Input name=\"A\"/><Input name=\"A\"/></NodeType></Toolbox>");
   EXPECT_NE(NV::test::thrownText([&] { UINodeRepository::Scan(std::vector<std::string>{root.string()}); })
                 .find("line 1: Input 'A' appears twice"),
             std::string::npos);
}

// A type's terminals may follow its parameters: a link to one its descriptor
// does not list loads, and building checks it against the node itself.
TEST_F(ToolboxFolder, LinkToATerminalTheDescriptorLacksIsKeptForTheBuild) {
   write("t.nodes.xml", audioDescriptor);
   UINodeRepository::Scan(std::vector<std::string>{root.string()});
   // Gain's descriptor has INPUT only. SIDE is declared by the document itself, while CHANNEL2 is
   // mentioned by nothing but the second link.
   const std::string text = R"(<Document version="1">
  <Network name="MAIN" type="plain">
    <Node name="a" type="Gain"/>
    <Node name="b" type="Gain">
      <Terminal name="SIDE" kind="input"/>
    </Node>
    <Link id="1" from="a" output="OUTPUT" to="b" input="SIDE"/>
    <Link id="2" from="a" output="OUTPUT" to="b" input="CHANNEL2"/>
  </Network>
</Document>)";
   UIDocument doc("d");
   doc.loadFromMemory(text.data(), static_cast<int>(text.size()));
   const UITerminal *channel = doc.getNetworkNamed("MAIN")->getNodeNamed("b")->getInputNamed("CHANNEL2");
   ASSERT_NE(channel, nullptr);
   // The link brings the terminal into being without marking it as added, unlike one declared by a
   // Terminal element.
   EXPECT_FALSE(channel->isAdded());
   int size;
   char *saved = doc.saveToMemory(size);
   const std::string again(saved, static_cast<std::size_t>(size));
   free(saved);
   // No Terminal element is written for it; the link alone carries the name, so the saved text can
   // be loaded the same way again.
   EXPECT_EQ(again.find("Terminal name=\"CHANNEL2\""), std::string::npos) << again;
   EXPECT_NE(again.find("to=\"b\" input=\"CHANNEL2\""), std::string::npos) << again;
}

TEST(DescriptorCheckTest, TheEngineTypesAgreeWithTheirDescriptors) {
   // Each disagreement is one string, so an empty list means agreement. No scan is needed, as
   // these four types are described without toolbox files.
   EXPECT_EQ(checkNodeDescriptors({"Constant", "Load", "Save", "Sequence"}), std::vector<std::string>{});
}

TEST_F(ToolboxFolder, DescriptorCheckFindsEveryDisagreement) {
   // Registers the Test types; otherwise the check would report them as it does Described at the
   // end.
   NV::test::registerTestNodeTypes();
   write("t.nodes.xml", R"(<Toolbox>
  <NodeType name="TestPassOn">
    <Input name="INPUT"/><Output name="OUTPUT"/><Parameter name="LOOKAHEAD" type="int"/>
  </NodeType>
  <NodeType name="TestAdd"><Input name="A"/><Input name="C"/><Output name="OUTPUT"/><Output name="MORE"/></NodeType>
  <NodeType name="TestFailAt"><Output name="OUTPUT"/><Parameter name="BAD" type="int" value="x"/></NodeType>
  <NodeType name="TestReadAhead">
    <Input name="INPUT"/><Output name="OUTPUT"/><Parameter name="AHEAD" type="string"/>
  </NodeType>
  <NodeType name="Described"/>
</Toolbox>)");
   UINodeRepository::Scan(std::vector<std::string>{root.string()});
   // Six names and six problems, but not one each: TestPassOn agrees, TestAdd differs in inputs
   // and in outputs, and the other four have one problem apiece. Problems follow the order of the
   // names given.
   const std::vector<std::string> problems = checkNodeDescriptors(
       {"TestPassOn", "TestAdd", "TestFailAt", "TestReadAhead", "TestCounter", "Described"});
   ASSERT_EQ(problems.size(), 6u);
   EXPECT_EQ(problems[0], "TestAdd: the node declares inputs (A B), its descriptor (A C)");
   // Names are compared in sorted order: the descriptor lists OUTPUT before MORE, yet the message
   // says (MORE OUTPUT).
   EXPECT_EQ(problems[1], "TestAdd: the node declares outputs (OUTPUT), its descriptor (MORE OUTPUT)");
   EXPECT_EQ(problems[2], "TestFailAt: the default of parameter BAD: 'x' is not a whole number");
   // With position 0, rfind matches only at the start, so the rest of the cast error, which holds
   // runtime type names, is left open.
   EXPECT_EQ(problems[3].rfind("TestReadAhead: cannot be made with its descriptor's defaults: Cast error", 0), 0u)
       << problems[3];
   // The last two are opposite cases: a registered type without a descriptor, then a descriptor
   // without a registered type.
   EXPECT_EQ(problems[4], "TestCounter: no descriptor");
   EXPECT_EQ(problems[5], "Described: no node type of that name is registered");
}

TEST_F(ToolboxFolder, LibraryScanListsLibrariesInAStableOrder) {
   // Empty files will do, since the scan goes by name. The endings .tlb, .so and .probe count;
   // lib.so.1 and notes.txt do not.
   for (const char *file : {"z.tlb", "b/lib.so", "b/lib.so.1", "a.probe", "b/c/deep.tlb", "notes.txt", "A.tlb"})
      write(file, "");
   // If the scan followed this link, the libraries in b would be listed a second time under link/.
   fs::create_directory_symlink(root / "b", root / "link");
   // An entry already present must survive, as the scan appends to the list.
   std::vector<std::string> files{"kept"};
   recursiveScanDL(root.string(), files, true);
   const std::string r = root.string() + "/";
   // Byte order of the paths: capital A precedes small a, and b/c/deep.tlb precedes b/lib.so
   // because c sorts before l.
   EXPECT_EQ(files, (std::vector<std::string>{"kept", r + "A.tlb", r + "a.probe", r + "b/c/deep.tlb", r + "b/lib.so",
                                              r + "z.tlb"}));
   std::vector<std::string> flat;
   recursiveScanDL(root.string(), flat, false);
   EXPECT_EQ(flat, (std::vector<std::string>{r + "A.tlb", r + "a.probe", r + "z.tlb"}));
   std::vector<std::string> none;
   recursiveScanDL((root / "missing").string(), none, true);
   EXPECT_TRUE(none.empty());
}

// The tests run from the build tree's bin folder: the toolbox folder of the
// build comes before the fixed one, unless an entry names it already.
TEST(ToolboxFoldersTest, EnvironmentEntriesThenTheInstalledFolders) {
   // The link names the running program, so the result does not depend on the working directory.
   // Two parents up from bin/<program> is the build tree.
   const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
   const std::string build = (program.parent_path().parent_path() / "lib/norvane/toolbox").string();
   // Only the part before the equals sign counts as the folder: "/a=b" gives "/a".
   setenv("NORVANE_PATH", "/a=b", 1);
   setenv("NORVANE_PATH_EXTRA", "/c", 1);
   std::vector<std::string> folders = toolboxFolders();
   // The order of the two variables is not fixed, so just their entries are sorted; the installed
   // folders must still follow in exactly this order.
   std::sort(folders.begin(), folders.begin() + 2);
   EXPECT_EQ(folders, (std::vector<std::string>{"/a", "/c", build, "/usr/local/lib/norvane/toolbox"}));

   // Both installed folders are named here in another spelling, with "..", a trailing slash or a
   // double slash. They must still be recognised, which leaves no installed folder to add.
   setenv("NORVANE_PATH_EXTRA", (program.parent_path() / "../lib/norvane/toolbox/").c_str(), 1);
   setenv("NORVANE_PATH", "/usr/local/lib/norvane//toolbox", 1);
   EXPECT_TRUE(installedToolboxFolders().empty());
   // The environment belongs to the whole process, so later tests would see these values.
   unsetenv("NORVANE_PATH");
   unsetenv("NORVANE_PATH_EXTRA");
}
