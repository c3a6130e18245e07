#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "UIDocument.h"
#include "nvtest.h"

using namespace NV;

namespace {

// Every element and attribute the format has, in the form the writer gives.
const std::string fixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<Document version="1" category="Signal:Audio" connectionPort="50123">
  <Comments>Reads a list of frames
and writes them back &amp; more.</Comments>
  <Parameter name="FILE" type="string" value="in.txt" description="input file" />
  <Parameter name="GAIN" type="float" value="0.5" description="" />
  <Network name="MAIN" type="plain" description="The top level">
    <Node name="Load_1" type="Load" x="40" y="80">
      <Parameter name="FILENAME" type="subnet_param" value="FILE" />
    </Node>
    <Node name="loop_1" type="loop" x="200.25" y="-80">
      <Parameter name="SCALE" type="float" value="0.1" />
    </Node>
    <Node name="Save_1" type="Save" x="400" y="80">
      <Parameter name="FILENAME" type="string" value="out.txt" />
    </Node>
    <Link id="1" from="Load_1" output="OUTPUT" to="loop_1" input="FRAMES" />
    <Link id="7" from="loop_1" output="RESULT" to="Save_1" input="INPUT" />
    <NetTerminal kind="output" node="Save_1" terminal="OUTPUT" name="OUT" type="any" description="what was saved" />
    <Note label="New Note" x="10" y="10" visible="true">Type description here</Note>
  </Network>
  <Network name="loop" type="iterator">
    <Node name="Sequence_1" type="Sequence" x="0" y="0" />
    <Node name="Scale_1" type="Scale" x="100" y="0">
      <Parameter name="FACTOR" type="subnet_param" value="SCALE" />
      <Parameter name="COUNT" type="int" value="3" />
      <Parameter name="ON" type="bool" value="true" />
      <Parameter name="INIT" type="object" value="&lt;Vector&lt;float> 1 2 3>" />
      <Parameter name="MODE" type="any" value="x" />
      <Terminal name="EXTRA" kind="input" type="Vector&lt;float>" description="added by hand" />
      <Terminal name="SIDE" kind="output" type="any" description="" />
    </Node>
    <Link id="3" from="Sequence_1" output="OUTPUT" to="Scale_1" input="IN" />
    <NetTerminal kind="input" node="Sequence_1" terminal="INPUT" name="FRAMES" type="Vector&lt;ObjectRef>" description="" />
    <NetTerminal kind="output" node="Scale_1" terminal="OUT" name="RESULT" type="any" description="" />
    <NetTerminal kind="condition" node="Sequence_1" terminal="NOT_END" name="CONDITION" type="any" description="" />
    <Note label="hidden" x="5.5" y="6" visible="false" />
  </Network>
</Document>
)";

std::string saved(const UIDocument &doc) {
   int size = -1;
   char *text = doc.saveToMemory(size);
   std::string copy(text, static_cast<std::size_t>(size));
   EXPECT_EQ(text[size], '\0');
   std::free(text);
   return copy;
}

std::unique_ptr<UIDocument> loaded(const std::string &text) {
   auto doc = std::make_unique<UIDocument>("untitled");
   doc->loadFromMemory(text.data(), static_cast<int>(text.size()));
   return doc;
}

std::vector<std::string> names(const std::vector<UITerminal *> &terminals) {
   std::vector<std::string> list;
   for (const UITerminal *t : terminals) list.push_back(t->getName());
   return list;
}

}  // namespace

TEST(DocumentFileTest, SaveLoadSaveGivesTheSameBytes) {
   auto doc = loaded(fixture);
   EXPECT_EQ(saved(*doc), fixture);
   EXPECT_EQ(saved(*loaded(saved(*doc))), fixture);
   EXPECT_FALSE(doc->isModified());
}

TEST(DocumentFileTest, LoadBuildsTheModel) {
   auto doc = loaded(fixture);
   EXPECT_EQ(doc->getCategory(), "Signal:Audio");
   EXPECT_EQ(doc->getComments(), "Reads a list of frames\nand writes them back & more.");
   EXPECT_EQ(doc->getConnectionPort(), 50123);
   ASSERT_EQ(doc->get_textParams().size(), 2u);
   EXPECT_EQ(*doc->get_textParams()[0], (ItemInfo{"FILE", "string", "in.txt", "input file"}));

   UINetwork *loop = doc->getNetworkNamed("loop");
   ASSERT_NE(loop, nullptr);
   EXPECT_EQ(loop->getType(), UINetwork::iterator);
   EXPECT_EQ(doc->getNetworkNamed("MAIN")->getDescription(), "The top level");

   // A sub-network node offers the network's input and output terminals (not its condition)
   // and takes the parameters its subnet_param values name.
   UINode *loopNode = doc->getNetworkNamed("MAIN")->getNodeNamed("loop_1");
   EXPECT_EQ(names(loopNode->getInputs()), std::vector<std::string>{"FRAMES"});
   EXPECT_EQ(names(loopNode->getOutputs()), std::vector<std::string>{"RESULT"});
   EXPECT_EQ(*loopNode->getParameters()->get_textParams().at(0), (ItemInfo{"SCALE", "float", "0.1", ""}));
   EXPECT_EQ(*loopNode->getParameters()->get_defaultTextParams().at(0), (ItemInfo{"SCALE", "any", "", ""}));

   // A type nobody describes has its added terminals and those its links and network terminals use.
   UINode *scale = loop->getNodeNamed("Scale_1");
   EXPECT_EQ(names(scale->getInputs()), (std::vector<std::string>{"EXTRA", "IN"}));
   EXPECT_EQ(names(scale->getOutputs()), (std::vector<std::string>{"SIDE", "OUT"}));
   EXPECT_TRUE(scale->getInputNamed("EXTRA")->isAdded());
   EXPECT_FALSE(scale->getInputNamed("IN")->isAdded());
   EXPECT_EQ(scale->getParameters()->get_textParams().size(), 5u);

   const std::vector<UINetTerminal *> terminals = loop->getNetTerminals();
   ASSERT_EQ(terminals.size(), 3u);
   EXPECT_EQ(terminals[2]->getType(), UINetTerminal::CONDITION);
   EXPECT_EQ(terminals[2]->getTerminal(), loop->getNodeNamed("Sequence_1")->getOutputNamed("NOT_END"));
   double x, y;
   loop->getNotes().at(0)->getPos(x, y);
   EXPECT_EQ(x, 5.5);
   EXPECT_FALSE(loop->getNotes().at(0)->isVisible());
}

TEST(DocumentFileTest, LinkIdsSurviveMemoryRoundTripAndNewLinksFollowTheLargest) {
   auto doc = loaded(fixture);
   auto copy = loaded(saved(*doc));
   std::vector<int> ids;
   for (UINetwork *net : copy->get_networks())
      for (UILink *link : net->getLinks()) ids.push_back(link->getId());
   EXPECT_EQ(ids, (std::vector<int>{1, 7, 3}));

   UINetwork *main = copy->getNetworkNamed("MAIN");
   UINode *extra = main->createNode("Save_2", "Save", 0, 0);
   UILink *link = main->createLink(main->getNodeNamed("Save_1")->getOutputNamed("OUTPUT"), extra->getInputNamed("INPUT"));
   ASSERT_NE(link, nullptr);
   EXPECT_EQ(link->getId(), 8);
}

TEST(DocumentFileTest, TextsReadBackExactly) {
   UIDocument doc("untitled");
   UINetwork *net = doc.addNetwork("MAIN", UINetwork::plain);
   const std::string awkward = "  two\r\nlines\t & <tags> \"quoted\" 'single'  ";
   net->createNote(awkward, awkward, 0.1, -1e-300, true);
   net->createNote("blank", "   ", 1e300, 3, false);
   doc.setComments(awkward);
   doc.addParameterText("P", awkward, "string", awkward);
   auto copy = loaded(saved(doc));
   EXPECT_EQ(copy->getComments(), awkward);
   EXPECT_EQ(copy->get_textParams()[0]->value, awkward);
   EXPECT_EQ(copy->get_textParams()[0]->description, awkward);
   const std::vector<UINote *> notes = copy->getNetworkNamed("MAIN")->getNotes();
   EXPECT_EQ(notes[0]->getLabel(), awkward);
   EXPECT_EQ(notes[0]->getText(), awkward);
   EXPECT_EQ(notes[1]->getText(), "   ");
   double x, y;
   notes[0]->getPos(x, y);
   EXPECT_EQ(x, 0.1);
   EXPECT_EQ(y, -1e-300);
   EXPECT_EQ(saved(*copy), saved(doc));
}

TEST(DocumentFileTest, FileLoadAndSave) {
   const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("docfile-" + std::to_string(getpid()));
   std::filesystem::create_directories(dir);
   const std::string path = (dir / "doc.n").string();
   {
      std::ofstream(path, std::ios::binary) << fixture;
   }
   UIDocument doc(path);
   doc.load();
   EXPECT_EQ(doc.get_networks().size(), 2u);
   doc.setCategory("Other");
   EXPECT_TRUE(doc.isModified());
   const std::string copyPath = (dir / "copy.n").string();
   doc.setPath(copyPath);
   doc.save();
   EXPECT_FALSE(doc.isModified());
   UIDocument copy(copyPath);
   copy.load();
   EXPECT_EQ(copy.getCategory(), "Other");

   UIDocument missing((dir / "missing.n").string());
   EXPECT_NE(NV::test::thrownText([&] { missing.load(); }).find("Cannot open document file"), std::string::npos);
   UIDocument unwritable((dir / "no-such-folder" / "x.n").string());
   EXPECT_NE(NV::test::thrownText([&] { unwritable.save(); }).find("Cannot write document file"), std::string::npos);
   std::filesystem::remove_all(dir);
}

TEST(DocumentFileTest, MalformedDocumentsNameTheProblemAndLine) {
   const std::string head = "<?xml version=\"1.0\"?>\n<Document version=\"1\">\n";
   const std::string main = head + "  <Network name=\"MAIN\" type=\"plain\">\n";
   const std::string twoNodes = main + "    <Node name=\"a\" type=\"Load\"/>\n    <Node name=\"b\" type=\"Save\"/>\n";
   // Node b stands for a sub-network without terminals.
   const std::string withSub = main + "    <Node name=\"a\" type=\"Load\"/>\n    <Node name=\"b\" type=\"sub\"/>\n";
   const std::string sub = "  </Network>\n  <Network name=\"sub\" type=\"plain\"/>\n</Document>";
   struct Case {
      std::string text;
      std::string expected;
   };
   const Case cases[] = {
       {"", "line 1: malformed XML"},
       {"<Document version=\"1\">\n<Network", "line 2: malformed XML"},
       {head + "  <Network name=\"a\" type=\"plain\">\n  </Document>", "line 4: malformed XML"},
       {"<Doc/>", "line 1: the top element is <Doc>, not <Document>"},
       {"<Document version=\"1\"/>\n<Document version=\"1\"/>", "line 2: a second top element <Document>"},
       {"<Document version=\"2\"/>", "line 1: unsupported document version '2'"},
       {"<Document/>", "line 1: <Document> lacks the attribute 'version'"},
       {head + "  <Foo/>\n</Document>", "line 3: unknown element <Foo> in <Document>"},
       {head + "  hello\n</Document>", "line 2: unexpected text in <Document>"},
       {"<Document version=\"1\" connectionPort=\"70000\"/>", "line 1: attribute 'connectionPort' of <Document>"},
       {"<Document version=\"1\" version=\"1\"/>", "line 1: attribute 'version' repeated on <Document>"},
       {head + "<Comments/>\n<Comments/>\n</Document>", "line 4: a second <Comments> element"},
       {head + "<Comments><b/></Comments>\n</Document>", "line 3: unknown element <b> in <Comments>"},
       {head + "<Parameter name=\"P\" type=\"text\"/></Document>", "line 3: Unknown parameter type 'text'"},
       {head + "<Parameter name=\"P\" type=\"int\"/>\n<Parameter name=\"P\" type=\"int\"/></Document>",
        "line 4: document parameter 'P' appears twice"},
       {head + "  <Network name=\"MAIN\" type=\"loop\"/>\n</Document>", "line 3: network type must be plain or iterator"},
       {head + "  <Network type=\"plain\"/>\n</Document>", "line 3: <Network> lacks the attribute 'name'"},
       {head + "  <Network name=\"\" type=\"plain\"/>\n</Document>", "line 3: A network needs a name"},
       {main + "  </Network>\n  <Network name=\"MAIN\" type=\"plain\"/>\n</Document>",
        "line 5: The document already has a network named 'MAIN'"},
       {main + "    <Node name=\"a\" type=\"Load\" colour=\"red\"/>\n  </Network>\n</Document>",
        "line 4: unknown attribute 'colour' on <Node>"},
       {main + "    <Node name=\"a\" type=\"Load\" x=\"1e999\"/>\n  </Network>\n</Document>",
        "line 4: attribute 'x' of <Node> must be a number, not '1e999'"},
       {twoNodes + "    <Node name=\"a\" type=\"Save\"/>\n  </Network>\n</Document>",
        "line 6: Network 'MAIN' already has a node named 'a'"},
       {main + "    <Node name=\"a\" type=\"Load\">\n      <Parameter name=\"FILENAME\" type=\"bad\" value=\"x\"/>\n"
               "    </Node>\n  </Network>\n</Document>",
        "line 5: unknown parameter type 'bad'"},
       {main + "    <Node name=\"a\" type=\"Load\">\n      <Terminal name=\"OUTPUT\" kind=\"output\"/>\n"
               "    </Node>\n  </Network>\n</Document>",
        "line 5: Node 'a' already has an output named 'OUTPUT'"},
       {twoNodes + "    <Link id=\"1\" from=\"a\" output=\"OUTPUT\" to=\"c\" input=\"INPUT\"/>\n  </Network>\n</Document>",
        "line 6: network 'MAIN' has no node named 'c'"},
       {withSub + "    <Link id=\"1\" from=\"a\" output=\"OUTPUT\" to=\"b\" input=\"IN\"/>\n" + sub,
        "line 6: node 'b' has no input named 'IN'"},
       {twoNodes + "    <Link from=\"a\" output=\"OUTPUT\" to=\"b\" input=\"INPUT\"/>\n  </Network>\n</Document>",
        "line 6: <Link> lacks the attribute 'id'"},
       {twoNodes + "    <Link id=\"0\" from=\"a\" output=\"OUTPUT\" to=\"b\" input=\"INPUT\"/>\n  </Network>\n</Document>",
        "line 6: attribute 'id' of <Link> must be a whole number from 1 to 2147483647, not '0'"},
       {twoNodes + "    <Link id=\"1\" from=\"a\" output=\"OUTPUT\" to=\"b\" input=\"INPUT\"/>\n"
                   "    <Link id=\"1\" from=\"a\" output=\"OUTPUT\" to=\"b\" input=\"INPUT\"/>\n  </Network>\n</Document>",
        "line 7: link id 1 appears twice"},
       {twoNodes + "    <Link id=\"1\" from=\"a\" output=\"OUTPUT\" to=\"b\" input=\"INPUT\"/>\n"
                   "    <Link id=\"2\" from=\"a\" output=\"OUTPUT\" to=\"b\" input=\"INPUT\"/>\n  </Network>\n</Document>",
        "line 7: link 2: output 'OUTPUT' of node 'a' is already linked to input 'INPUT' of node 'b'"},
       {withSub + "    <Link id=\"1\" from=\"b\" output=\"INPUT\" to=\"a\" input=\"OUTPUT\"/>\n" + sub,
        "line 6: node 'b' has no output named 'INPUT'"},
       {withSub + "    <NetTerminal kind=\"input\" node=\"b\" terminal=\"OUTPUT\" name=\"X\"/>\n" + sub,
        "line 6: node 'b' has no input named 'OUTPUT'"},
       {twoNodes + "    <NetTerminal kind=\"side\" node=\"a\" terminal=\"OUTPUT\" name=\"X\"/>\n  </Network>\n</Document>",
        "line 6: network terminal kind must be input, output or condition, not 'side'"},
       {twoNodes + "    <NetTerminal kind=\"output\" node=\"a\" terminal=\"OUTPUT\" name=\"X\"/>\n"
                   "    <NetTerminal kind=\"condition\" node=\"a\" terminal=\"OUTPUT\" name=\"Y\"/>\n  </Network>\n</Document>",
        "line 7: terminal 'OUTPUT' of node 'a' already is a network terminal"},
       {main + "    <Note visible=\"maybe\"/>\n  </Network>\n</Document>",
        "line 4: attribute 'visible' of <Note> must be true or false, not 'maybe'"},
       {main + "    <Node name=\"x\" type=\"sub\"/>\n  </Network>\n  <Network name=\"sub\" type=\"plain\">\n"
               "    <Node name=\"y\" type=\"MAIN\"/>\n  </Network>\n</Document>",
        "line 3: network 'MAIN' contains itself through its sub-networks"},
       {main + "    <Node name=\"x\" type=\"MAIN\"/>\n  </Network>\n</Document>",
        "line 3: network 'MAIN' contains itself through its sub-networks"},
       {main + "    <Node name=\"x\" type=\"a\"/>\n  </Network>\n  <Network name=\"a\" type=\"plain\">\n"
               "    <Node name=\"y\" type=\"b\"/>\n  </Network>\n  <Network name=\"b\" type=\"plain\">\n"
               "    <Node name=\"z\" type=\"a\"/>\n  </Network>\n</Document>",
        "line 6: network 'a' contains itself through its sub-networks"},
   };
   for (const Case &c : cases) {
      UIDocument doc("bad.n");
      const std::string text =
          NV::test::thrownText([&] { doc.loadFromMemory(c.text.data(), static_cast<int>(c.text.size())); });
      EXPECT_NE(text.find("Document 'bad.n', " + c.expected), std::string::npos)
          << "got: " << text << "for:\n" << c.text;
      EXPECT_TRUE(doc.get_networks().empty());
   }
}

TEST(DocumentFileTest, FailedLoadLeavesTheDocumentAsItWas) {
   auto doc = loaded(fixture);
   const std::string before = saved(*doc);
   const std::string broken = fixture.substr(0, fixture.size() / 2);
   NV::test::thrownText([&] { doc->loadFromMemory(broken.data(), static_cast<int>(broken.size())); });
   EXPECT_EQ(saved(*doc), before);
   NV::test::thrownText([&] { doc->loadFromMemory(nullptr, 5); });
   NV::test::thrownText([&] { doc->loadFromMemory(fixture.data(), -1); });
   EXPECT_EQ(saved(*doc), before);
}

// A failure part-way keeps the settings and the networks read whole before
// it, in place of the old content; networks are read after those they use,
// so a network that uses the failing one goes too. What is kept is a
// document of its own.
TEST(DocumentFileTest, ALoadThatFailsPartWayCanKeepTheNetworksReadWhole) {
   const std::string head = "<?xml version=\"1.0\"?>\n<Document version=\"1\" category=\"Kept\">\n"
                            "  <Parameter name=\"FILE\" type=\"string\" value=\"in.txt\"/>\n";
   // A network with one node of the type, and a link from a node it lacks
   // when broken.
   auto network = [](const std::string &name, const std::string &type = "Load", bool broken = false) {
      return "  <Network name=\"" + name + "\" type=\"plain\">\n    <Node name=\"a\" type=\"" + type + "\"/>\n" +
             (broken ? "    <Link id=\"1\" from=\"nobody\" output=\"OUTPUT\" to=\"a\" input=\"INPUT\"/>\n" : "") +
             "  </Network>\n";
   };
   const std::string end = "</Document>\n";
   struct Case {
      std::string text;
      std::vector<std::string> kept;
   };
   const Case cases[] = {
       {head + network("MAIN") + network("second") + network("third", "Save", true) + end, {"MAIN", "second"}},
       {head + network("MAIN") + network("second", "Save", true) + network("third") + end, {"MAIN"}},
       {head + network("MAIN", "inner", true) + network("other") + network("inner", "Save") + end, {"other", "inner"}},
       {head + network("MAIN", "inner") + network("other") + network("inner", "Save", true) + end, {"other"}},
       {head + network("MAIN", "inner") + network("inner", "Save") + network("third", "Save", true) + end,
        {"MAIN", "inner"}},
       {head + network("MAIN") + "  <Network name=\"second\" type=\"loop\"/>\n" + end, {}},
       {head + network("MAIN") + "  <Network name=\"second\"", {}},
   };
   const std::string path = NV::test::scratchFile("part.n");
   for (const Case &c : cases) {
      std::ofstream(path, std::ios::binary) << c.text;
      UIDocument doc(path);
      doc.loadFromMemory(fixture.data(), static_cast<int>(fixture.size()));
      EXPECT_NE(NV::test::thrownText([&] { doc.loadKeepingWhatWasRead(); }).find("line "), std::string::npos);
      std::vector<std::string> kept;
      for (const UINetwork *net : doc.get_networks()) {
         kept.push_back(net->getName());
         EXPECT_EQ(net->getNodes().size(), 1u) << net->getName();
      }
      EXPECT_EQ(kept, c.kept) << c.text;
      EXPECT_FALSE(doc.isModified());
      if (!kept.empty()) {
         EXPECT_EQ(doc.getCategory(), "Kept");
         EXPECT_EQ(doc.get_textParams().size(), 1u);
         EXPECT_EQ(saved(*loaded(saved(doc))), saved(doc));
      }
   }
   std::filesystem::remove(path);
   UIDocument missing(path);
   missing.loadFromMemory(fixture.data(), static_cast<int>(fixture.size()));
   EXPECT_NE(NV::test::thrownText([&] { missing.loadKeepingWhatWasRead(); }).find("Cannot open document file"),
             std::string::npos);
   EXPECT_EQ(saved(missing), saved(*loaded(fixture)));
}
