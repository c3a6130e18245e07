/*
 * Builds networks from XML document texts and runs them, checking the frames that come out and the
 * wording of refusals. A test usually loads a text literal as a document, builds the network named
 * MAIN from it, calls start and then pulls frames by output index and frame number. Faults in the
 * document are expected when build is called, whereas a loop of links that cannot be satisfied
 * passes build and start and is refused only when a frame is pulled. The first test group covers
 * iterators, sub-networks, parameters, build errors and chain length; the second covers loops of
 * links.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "UIDocument.h"
#include "nvtest.h"
#include "testnodes.h"

using namespace NV;
using namespace NV::test;

namespace {

// The pointer from build is owned by the caller; wrapping it at once frees the network however the
// test ends.
std::unique_ptr<Network> built(const UIDocument &doc, const ParameterSet &params = ParameterSet()) {
   return std::unique_ptr<Network>(doc.build("MAIN", params));
}

// The text form of each output of MAIN at frame 0, as the runner prints them.
std::vector<std::string> run(const UIDocument &doc, const ParameterSet &params = ParameterSet()) {
   std::unique_ptr<Network> net = built(doc, params);
   start(*net);
   std::vector<std::string> printed;
   // The loop stops at the first index without an output, so comparing the result with a list also
   // checks how many outputs MAIN has.
   for (int k = 0; net->hasOutput(k); k++) printed.push_back(print(net->getOutput(k, 0)));
   net->cleanupNotify();
   return printed;
}

// Finds a node two levels down: path0 names a node of net that is itself a network, path1 a node
// inside that one. The reference points into net and must not be used after net is gone.
template <class T>
T &inner(Network &net, const std::string &path0, const std::string &path1) {
   auto *sub = dynamic_cast<Network *>(net.getNodeNamed(path0));
   EXPECT_NE(sub, nullptr);
   auto *node = dynamic_cast<T *>(sub->getNodeNamed(path1));
   EXPECT_NE(node, nullptr);
   return *node;
}

}  // namespace

// Load reads the list, and the iterator's Sequence hands out one element a pass for Save to write.
// NOT_END is the condition that keeps the passes going. The output alone could not show a skipped
// or repeated pass, as it holds just the last element; the saved file shows each pass as a line.
TEST(DocumentBuildTest, AnIteratorWalksALoadedListOnceInOrder) {
   const std::string list = scratchFile("list.txt"), saved = scratchFile("saved.txt");
   // The stream is a temporary, so the file is flushed and closed at the end of this statement,
   // before the network loads it.
   std::ofstream(list) << "<Vector<ObjectRef> <int 3 > <String b > <int 7 > >\n";
   auto doc = loadedDocument(R"(
  <Parameter name="LIST" type="string" value=")" + list + R"("/>
  <Network name="MAIN" type="plain">
    <Node name="load" type="Load"><Parameter name="FILENAME" type="subnet_param" value="LIST"/></Node>
    <Node name="walk" type="walk"/>
    <Link id="1" from="load" output="OUTPUT" to="walk" input="LIST"/>
    <NetTerminal kind="output" node="walk" terminal="LAST" name="OUT"/>
  </Network>
  <Network name="walk" type="iterator">
    <Node name="seq" type="Sequence"/>
    <Node name="save" type="Save"><Parameter name="FILENAME" type="string" value=")" + saved + R"("/></Node>
    <Link id="2" from="seq" output="OUTPUT" to="save" input="INPUT"/>
    <NetTerminal kind="input" node="seq" terminal="INPUT" name="LIST"/>
    <NetTerminal kind="output" node="save" terminal="OUTPUT" name="LAST"/>
    <NetTerminal kind="condition" node="seq" terminal="NOT_END" name="MORE"/>
  </Network>)");
   EXPECT_EQ(run(*doc), std::vector<std::string>{"<int 7 >"});
   // run has destroyed its network by the time it returns, so the file is read after the node that
   // wrote it is gone.
   EXPECT_EQ(fileContents(saved), "<int 3 >\n<String b >\n<int 7 >\n");
   std::remove(list.c_str());
   std::remove(saved.c_str());
}

TEST(DocumentBuildTest, AnIteratorOverACountingSourceStopsAtItsCondition) {
   auto doc = loadedDocument(R"(
  <Network name="MAIN" type="plain">
    <Node name="loop" type="count"/>
    <NetTerminal kind="output" node="loop" terminal="LAST" name="OUT"/>
  </Network>)" + countingLoop(5));
   std::unique_ptr<Network> net = built(*doc);
   EXPECT_NE(dynamic_cast<Iterator *>(net->getNodeNamed("loop")), nullptr);
   start(*net);
   // The output is that of the last pass that ran, with value 4 for a limit of 5.
   EXPECT_EQ(intOf(net->getOutput(0, 0)), 4);
   // The counter goes one further than the output: 5 has to be computed for the condition to turn
   // false. The exact list also shows that no value is computed twice.
   EXPECT_EQ(inner<Counter>(*net, "loop", "c").computed, (std::vector<int>{0, 1, 2, 3, 4, 5}));
   // MAIN has no input terminal here, so there is no input node; a later test checks the opposite
   // case.
   EXPECT_EQ(net->getInputNode(), nullptr);
}

// The two outputs of the sub-network leave by different ways: SAME goes over a link to another
// node of MAIN, SUM straight to a terminal of MAIN.
TEST(DocumentBuildTest, ASubNetworkTakesItsInputsAndGivesItsOutputs) {
   auto doc = loadedDocument(R"(
  <Network name="MAIN" type="plain">
    <Node name="c" type="TestCounter"/>
    <Node name="d" type="double"/>
    <Node name="after" type="TestPassOn"/>
    <Link id="1" from="c" output="OUTPUT" to="d" input="X"/>
    <Link id="2" from="d" output="SAME" to="after" input="INPUT"/>
    <NetTerminal kind="output" node="after" terminal="OUTPUT" name="SAME"/>
    <NetTerminal kind="output" node="d" terminal="SUM" name="SUM"/>
  </Network>)" + doubling());
   std::unique_ptr<Network> net = built(*doc);
   // An ASSERT, because the indices 0 and 1 used below mean SAME and SUM only in this order.
   ASSERT_EQ(net->getOutputNames(), (std::vector<std::string>{"SAME", "SUM"}));
   start(*net);
   // The jump from 0 to 3 shows that frames need not be pulled one after another; SUM is then 0, 6
   // and 8.
   for (int frame : {0, 3, 4}) {
      EXPECT_EQ(intOf(net->getOutput(0, frame)), frame);
      EXPECT_EQ(intOf(net->getOutput(1, frame)), 2 * frame);
   }
}

TEST(DocumentBuildTest, AMainNetworkWithAnInputHasAnInputNode) {
   auto doc = loadedDocument(R"(
  <Network name="MAIN" type="plain">
    <Node name="p" type="TestPassOn"/>
    <NetTerminal kind="input" node="p" terminal="INPUT" name="IN"/>
    <NetTerminal kind="output" node="p" terminal="OUTPUT" name="OUT"/>
  </Network>)");
   // The temporary network lives until the end of the full expression, so it still exists while
   // the pointer is compared.
   EXPECT_NE(built(*doc)->getInputNode(), nullptr);
}

// MAIN passes A (from the document's BASE) and B to "mid", which passes A on
// to "leaf" as X: two levels of subnet_param.
TEST(DocumentBuildTest, SubnetParametersResolveThroughTheLevels) {
   // Kept apart from the BASE record, so that the same networks can be loaded with BASE set, empty
   // or absent.
   const std::string networks = R"(
  <Network name="MAIN" type="plain">
    <Node name="m" type="mid">
      <Parameter name="A" type="subnet_param" value="BASE"/>
      <Parameter name="B" type="int" value="3"/>
    </Node>
    <NetTerminal kind="output" node="m" terminal="FROM_A" name="A"/>
    <NetTerminal kind="output" node="m" terminal="FROM_B" name="B"/>
  </Network>
  <Network name="mid" type="plain">
    <Node name="l" type="leaf"><Parameter name="X" type="subnet_param" value="A"/></Node>
    <Node name="k" type="Constant"><Parameter name="VALUE" type="subnet_param" value="B"/></Node>
    <NetTerminal kind="output" node="l" terminal="OUT" name="FROM_A"/>
    <NetTerminal kind="output" node="k" terminal="VALUE" name="FROM_B"/>
  </Network>
  <Network name="leaf" type="plain">
    <Node name="k" type="Constant"><Parameter name="VALUE" type="subnet_param" value="X"/></Node>
    <NetTerminal kind="output" node="k" terminal="VALUE" name="OUT"/>
  </Network>)";
   auto withRecord = loadedDocument(R"(<Parameter name="BASE" type="int" value="10"/>)" + networks);
   EXPECT_EQ(run(*withRecord), (std::vector<std::string>{"<int 10 >", "<int 3 >"}));

   // What build is given comes before the document's records.
   ParameterSet given;
   // BASE is an int in the document but a String here, and the String is what comes out: a given
   // object replaces the record and is not converted to its type. B is set in MAIN itself and
   // stays 3.
   given.add("BASE", ObjectRef(new String("given")));
   EXPECT_EQ(run(*withRecord, given), (std::vector<std::string>{"<String given >", "<int 3 >"}));

   // A parameter with no value anywhere is absent, so the constant lacks
   // VALUE; the refusal follows the chain of parameters to its end.
   const std::string chain =
       "Node 'k' of network 'leaf': parameter 'VALUE' takes its value from parameter 'X' of node 'l', which has no "
       "value: that parameter takes its value from parameter 'A' of node 'm', which has no value: that parameter "
       "takes its value from the document parameter 'BASE', which ";
   // The two endings tell a record without a value from a record that is not there. BASEX also
   // shows that names are matched whole, since it begins with BASE and still does not serve for
   // it.
   const struct {
      const char *record, *end;
   } ends[] = {
       {R"(<Parameter name="BASE" type="int" value=""/>)", "has no value\n"},
       {R"(<Parameter name="BASEX" type="int" value="10"/>)",
        "the document does not have (its parameters: BASEX)\n"},
   };
   for (const auto &e : ends) {
      SCOPED_TRACE(e.record);
      auto without = loadedDocument(e.record + networks);
      // One text must hold the whole story: the parameter missing in leaf, the trail of parameters
      // up to BASE, and a line for each sub-network whose building failed on the way out.
      const std::string text = thrownText([&] { built(*without); });
      EXPECT_NE(text.find("Missing parameter VALUE"), std::string::npos) << text;
      EXPECT_NE(text.find(chain + e.end), std::string::npos) << text;
      EXPECT_NE(text.find("Node 'l' of network 'mid': cannot build its network 'leaf'"), std::string::npos) << text;
      EXPECT_NE(text.find("Node 'm' of network 'MAIN': cannot build its network 'mid'"), std::string::npos) << text;
   }
}

TEST(DocumentBuildTest, ParametersReachNodesTyped) {
   struct Case {
      std::string type, value, printed;
   };
   // Each value goes from text to an object of the declared type and back to text through print.
   // Blanks around an int are dropped, both spellings of a bool print as 1 or 0, a blank inside a
   // String is printed escaped, and type any yields a String even for "5". The object's angle
   // brackets stand unescaped in the attribute, so loading has to accept them there.
   const Case cases[] = {
       {"int", "42", "<int 42 >"},
       {"int", " -7 ", "<int -7 >"},
       {"float", "0.1", "<float 0.1 >"},
       {"bool", "true", "<bool 1 >"},
       {"bool", "1", "<bool 1 >"},
       {"bool", "false", "<bool 0 >"},
       {"bool", "0", "<bool 0 >"},
       {"string", "two words", "<String two\\ words >"},
       {"any", "5", "<String 5 >"},
       {"object", "<Vector<float> 1 2.5 >", "<Vector<float> 1 2.5 > "},
   };
   for (const Case &c : cases) {
      auto doc = loadedDocument(R"(
  <Network name="MAIN" type="plain">
    <Node name="k" type="Constant"><Parameter name="VALUE" type=")" +
                          c.type + R"(" value=")" + c.value + R"("/></Node>
    <NetTerminal kind="output" node="k" terminal="VALUE" name="OUT"/>
  </Network>)");
      EXPECT_EQ(run(*doc), std::vector<std::string>{c.printed}) << c.type << " " << c.value;
   }
}

TEST(DocumentBuildTest, BuildErrorsNameWhatIsWrong) {
   struct Case {
      std::string network;
      std::vector<std::string> said;
   };
   // Left open inside the type attribute: each case goes on with the type, the closing quote, the
   // value and the end of the node. The out text gives MAIN its output, which leaves the parameter
   // as the only thing wrong.
   const std::string constant = R"(<Node name="k" type="Constant"><Parameter name="VALUE" type=")";
   const std::string out = R"(<NetTerminal kind="output" node="k" terminal="VALUE" name="OUT"/>)";
   // Each case pairs the body of MAIN with fragments that must all occur in the error text, often
   // one for the cause and one for the place. 99999999999 consists of digits only but does not fit
   // a 32-bit int, and it is refused in the same words as 12x.
   const Case cases[] = {
       {R"(<Node name="x" type="NoSuchType"/>)",
        {"Node 'x' of network 'MAIN' has type 'NoSuchType', which is neither a registered node type nor a "
         "network of the document"}},
       {R"(<Node name="c" type="TestCounter"/><Node name="p" type="TestPassOn"/>
           <Link id="4" from="c" output="OUTPUT" to="p" input="WRONG"/>)",
        {"Link 4 of network 'MAIN': node 'p' has no input named 'WRONG'"}},
       {R"(<Node name="c" type="TestCounter"/><Node name="p" type="TestPassOn"/>
           <Link id="4" from="c" output="WRONG" to="p" input="INPUT"/>)",
        {"Link 4 of network 'MAIN': node 'c' has no output named 'WRONG'"}},
       {R"(<Node name="c" type="TestCounter"/><NetTerminal kind="output" node="c" terminal="NOPE" name="O"/>)",
        {"Network terminal 'O' of network 'MAIN': node 'c' has no output named 'NOPE'"}},
       {R"(<Node name="c" type="TestLessThan"/><NetTerminal kind="condition" node="c" terminal="OUTPUT" name="C"/>)",
        {"Network terminal 'C' of network 'MAIN': only an iterator has a condition"}},
       {constant + R"(int" value="12x"/></Node>)" + out,
        {"'12x' is not a whole number", "Node 'k' of network 'MAIN': parameter 'VALUE' has a bad value"}},
       {R"(<Node name="k" type="Constant"/>)" + out,
        {"Missing parameter VALUE", "Node 'k' of network 'MAIN' (type 'Constant') could not be made"}},
       {constant + R"(int" value="99999999999"/></Node>)" + out, {"'99999999999' is not a whole number"}},
       {constant + R"(float" value="1.5.2"/></Node>)" + out, {"'1.5.2' is not a number"}},
       {constant + R"(bool" value="yes"/></Node>)" + out, {"'yes' is not true or false"}},
       {constant + R"(object" value="&lt;NoSuchObject 1 &gt;"/></Node>)" + out,
        {"'<NoSuchObject 1 >' is not the text form of an object",
         "Node 'k' of network 'MAIN': parameter 'VALUE' has a bad value"}},
       {constant + R"(object" value="&lt;int 1 &gt; more"/></Node>)" + out,
        {"text follows the object in '<int 1 > more'"}},
       {constant + R"(subnet_param" value="BAD"/></Node>)" + out,
        {"'oops' is not a whole number", "document parameter 'BAD'",
         "Node 'k' of network 'MAIN': parameter 'VALUE' has a bad value"}},
   };
   // Loading stands outside thrownText, so each of these documents must load and fail only when
   // built. The BAD record is in all of them, though one case alone refers to it; the others must
   // still report their own fault, so an unused bad record may not stop the build first.
   for (const Case &c : cases) {
      auto doc = loadedDocument(R"(<Parameter name="BAD" type="int" value="oops"/>
                             <Network name="MAIN" type="plain">)" +
                          c.network + "</Network>");
      const std::string text = thrownText([&] { built(*doc); });
      for (const std::string &said : c.said) EXPECT_NE(text.find(said), std::string::npos) << text;
   }
   auto doc = loadedDocument(R"(<Network name="MAIN" type="plain"/>)");
   // Here the whole message is compared, not a fragment of it.
   EXPECT_EQ(thrownMessage([&] { doc->build("OTHER", ParameterSet()); }),
             "Document 'test.n' has no network named 'OTHER'");
}

namespace {

// n nodes of the type in a row (named prefix0, prefix1, ...) in a network's
// text, the first fed by output of node from, the links numbered on from
// linkId; answers the last one's name.
std::string appendChain(std::string &text, int &linkId, std::string from, std::string output, const std::string &type,
                        const std::string &input, const std::string &typeOutput, int n, const std::string &prefix) {
   // Each new node becomes the source of the next link, so the caller's output name serves the
   // first link and typeOutput the rest. From "count" with prefix "p" and n = 2 it links count to
   // p0 and p0 to p1, and answers "p1". With n = 0 it adds nothing and answers from unchanged.
   // linkId is a reference, so the numbers stay unique over several calls.
   for (int i = 0; i < n; i++) {
      const std::string name = prefix + std::to_string(i);
      text += "<Node name=\"" + name + "\" type=\"" + type + "\"/><Link id=\"" + std::to_string(linkId++) +
              "\" from=\"" + from + "\" output=\"" + output + "\" to=\"" + name + "\" input=\"" + input + "\"/>";
      from = name;
      output = typeOutput;
   }
   return from;
}

}  // namespace

// A frame pulled through a chain nests a call or two per node: a chain
// longer than a run's stack holds is refused by name before anything is
// made, counting the chains inside sub-networks; a loop of links counts once.
TEST(DocumentBuildTest, RefusesChainsLongerThanARunCanPull) {
   const int limit = static_cast<int>(maxChainLength);
   struct Case {
      int inner;  // TestPassOn nodes in the sub-network s
      int uses;   // nodes of type s in a row after MAIN's TestCounter
      int after;  // TestPassOn nodes after them
   };
   // By the formula below the lengths are limit, limit + 1, 80003, 120004 and limit + 1. The first
   // two sit on either side of the limit without sub-networks; the last goes one over only because
   // the nodes inside s are counted.
   const Case cases[] = {{0, 0, limit - 1}, {0, 0, limit}, {40000, 2, 0}, {40000, 3, 0}, {2, 1, limit - 3}};
   for (const Case &c : cases) {
      std::string text;
      int linkId = 1;
      if (c.uses > 0) {
         text += R"(<Network name="s" type="plain"><Node name="first" type="TestPassOn"/>)";
         // The node "first" is already one of the inner nodes, hence one fewer here. Cases that
         // use s must therefore have inner of at least 1.
         const std::string last = appendChain(text, linkId, "first", "OUTPUT", "TestPassOn", "INPUT", "OUTPUT", c.inner - 1, "p");
         text += R"(<NetTerminal kind="input" node="first" terminal="INPUT" name="IN"/><NetTerminal kind="output" node=")" +
                 last + R"(" terminal="OUTPUT" name="OUT"/></Network>)";
      }
      text += R"(<Network name="MAIN" type="plain"><Node name="count" type="TestCounter"/>)";
      std::string last = appendChain(text, linkId, "count", "OUTPUT", "s", "IN", "OUT", c.uses, "s");
      // Without uses the call before added nothing and last is still "count", whose output is
      // OUTPUT; otherwise it is an s node, whose output is OUT.
      last = appendChain(text, linkId, last, c.uses > 0 ? "OUT" : "OUTPUT", "TestPassOn", "INPUT", "OUTPUT", c.after, "p");
      // The chain ends in an s node only when no TestPassOn follows, and the terminal of MAIN must
      // then name OUT.
      const std::string lastOutput = c.after == 0 && c.uses > 0 ? "OUT" : "OUTPUT";
      text += R"(<NetTerminal kind="output" node=")" + last + R"(" terminal=")" + lastOutput + R"(" name="OUT"/></Network>)";
      const auto doc = loadedDocument(text);
      // One for count, then for each s node itself and its inner nodes, then the nodes after. For
      // {2, 1, limit - 3} that is 1 + 3 + limit - 3 = limit + 1, though MAIN itself holds only
      // limit - 1 nodes.
      const std::size_t length = 1 + static_cast<std::size_t>(c.uses) * (1 + c.inner) + c.after;
      if (length <= maxChainLength) {
         // The network is built and dropped at once; no frame is pulled, since the limit is
         // applied at build.
         EXPECT_NO_THROW(built(*doc)) << length;
      } else {
         EXPECT_EQ(thrownMessage([&] { built(*doc); }),
                   "Network 'MAIN' passes a frame through " + std::to_string(length) +
                       " nodes in a row (sub-networks' nodes included); at most " + std::to_string(limit) +
                       " can run");
      }
   }

   // sum feeds back, and back feeds sum's second input, so a count that followed links without
   // marking visited nodes would never end. Build has to accept the loop; whether it can run shows
   // only when a frame is pulled.
   auto looped = loadedDocument(R"(<Network name="MAIN" type="plain">
       <Node name="c" type="TestCounter"/><Node name="sum" type="TestAdd"/><Node name="back" type="TestPassOn"/>
       <Link id="1" from="c" output="OUTPUT" to="sum" input="A"/>
       <Link id="2" from="sum" output="OUTPUT" to="back" input="INPUT"/>
       <Link id="3" from="back" output="OUTPUT" to="sum" input="B"/>
       <NetTerminal kind="output" node="back" terminal="OUTPUT" name="OUT"/></Network>)");
   EXPECT_NO_THROW(built(*looped));
}

// A frame that comes back to a node of a loop of links before that node has
// it ends the run with a message naming the node, once, however the loop
// passes: plain links, an in-order node, nodes that keep no frames, a
// sub-network, an iterator's input.
// Asked again, the network answers the same.
TEST(LoopOfLinksTest, AFrameThatDependsOnItselfIsRefusedNamingANodeOfTheLoop) {
   const std::string passOn = R"(
  <Network name="sub" type="plain">
    <Node name="inner" type="TestPassOn"/>
    <NetTerminal kind="input" node="inner" terminal="INPUT" name="IN"/>
    <NetTerminal kind="output" node="inner" terminal="OUTPUT" name="OUT"/>
  </Network>)";
   // The condition depends on c and limit alone, so it lies outside the loop of links; only the
   // way from IN through inner to OUT belongs to it.
   const std::string iterator = R"(
  <Network name="it" type="iterator">
    <Node name="c" type="TestCounter"/>
    <Node name="limit" type="Constant"><Parameter name="VALUE" type="int" value="2"/></Node>
    <Node name="less" type="TestLessThan"/>
    <Node name="inner" type="TestPassOn"/>
    <Link id="11" from="c" output="OUTPUT" to="less" input="VALUE"/>
    <Link id="12" from="limit" output="VALUE" to="less" input="LIMIT"/>
    <NetTerminal kind="input" node="inner" terminal="INPUT" name="IN"/>
    <NetTerminal kind="output" node="inner" terminal="OUTPUT" name="OUT"/>
    <NetTerminal kind="condition" node="less" terminal="OUTPUT" name="GO"/>
  </Network>)";
   // MAIN: a, then b, then back to a; the output is b's.
   const auto loop = [](const std::string &a, const std::string &b, const std::string &bIn, const std::string &bOut) {
      // Node a is always entered by INPUT and left by OUTPUT, so its type must have both. The
      // terminals of b are arguments, which lets b be a network with names of its own.
      return R"(<Network name="MAIN" type="plain"><Node name="a" type=")" + a + R"("/><Node name="b" type=")" + b +
             R"("/><Link id="1" from="a" output="OUTPUT" to="b" input=")" + bIn + R"("/><Link id="2" from="b" output=")" +
             bOut + R"(" to="a" input="INPUT"/><NetTerminal kind="output" node="b" terminal=")" + bOut +
             R"(" name="OUT"/></Network>)";
   };
   struct Case {
      std::string name;
      std::string body;
      std::string message;
   };
   // The closing newline is part of the match, so nothing may follow the sentence on its line.
   const std::string itself = " depends on itself: a loop of links comes back to this node without reading an earlier frame\n";
   // The pull starts at b, which feeds the output of MAIN, goes on to a and comes back to b, so b
   // is the node named. Where b is a network, the node named is the one inside it. The in-order
   // node's message gives the frame without an output name.
   const Case cases[] = {
       {"two nodes", loop("TestPassOn", "TestPassOn", "INPUT", "OUTPUT"), "Node b: frame 0 of output OUTPUT" + itself},
       {"in-order node", loop("TestPassOn", "TestRunningSum", "INPUT", "OUTPUT"), "Node b: frame 0" + itself},
       {"unbuffered nodes", loop("Sequence", "Sequence", "INPUT", "OUTPUT"), "Node b: frame 0 of output OUTPUT" + itself},
       {"sub-network", loop("TestPassOn", "sub", "IN", "OUT") + passOn, "Node inner: frame 0 of output OUTPUT" + itself},
       {"iterator", loop("TestPassOn", "it", "IN", "OUT") + iterator, "Node inner: frame 0 of output OUTPUT" + itself},
   };
   for (const Case &c : cases) {
      auto doc = loadedDocument(c.body);
      // Neither build nor start may refuse the loop; an exception from either would end the test
      // here.
      std::unique_ptr<Network> net = built(*doc);
      start(*net);
      // The second pull checks that the first failure leaves nothing behind, such as a node still
      // marked as busy, that would change the answer.
      for (int attempt = 0; attempt < 2; attempt++) {
         const std::string text = thrownText([&] { net->getOutput(0, 0); });
         const std::size_t at = text.find(c.message);
         EXPECT_NE(at, std::string::npos) << c.name << ":\n" << text;
         // The search goes on from the end of the first match, so it fails the test if nodes
         // further along the loop add the sentence again while the exception passes through them.
         EXPECT_EQ(text.find("depends on itself", at + c.message.size()), std::string::npos) << c.name << ":\n" << text;
      }
   }
}

// A loop through a node that reads an earlier frame runs, frame 0 (which has
// no earlier frame) included; its requests settle rather than grow round the
// loop.
TEST(LoopOfLinksTest, ALoopThroughANodeThatReadsAnEarlierFrameRuns) {
   // Each frame of sum is the frame number from c plus sum's own previous frame, which reaches it
   // through back. That gives 0, 1, 3, 6 and so on, n(n + 1) / 2 for frame n and 28 for frame 7.
   // Frame 0 must be 0, so the earlier frame it lacks adds nothing.
   auto doc = loadedDocument(R"(
  <Network name="MAIN" type="plain">
    <Node name="c" type="TestCounter"/><Node name="sum" type="TestAdd"/><Node name="back" type="TestPrevious"/>
    <Link id="1" from="c" output="OUTPUT" to="sum" input="A"/>
    <Link id="2" from="back" output="OUTPUT" to="sum" input="B"/>
    <Link id="3" from="sum" output="OUTPUT" to="back" input="INPUT"/>
    <NetTerminal kind="output" node="sum" terminal="OUTPUT" name="OUT"/>
  </Network>)");
   std::unique_ptr<Network> net = built(*doc);
   start(*net);
   for (int frame = 0; frame < 8; frame++) EXPECT_EQ(intOf(net->getOutput(0, frame)), frame * (frame + 1) / 2) << frame;
   // Read after eight frames: if each trip round the loop asked for a little more history, this
   // number would have grown with them. The cast needs TestAdd to derive from TestBufferedNode.
   EXPECT_LE(static_cast<TestBufferedNode *>(net->getNodeNamed("sum"))->cache().lookBack, 2);
}
