#ifndef QTVANE_TEST_DOCUMENTS_H
#define QTVANE_TEST_DOCUMENTS_H

#include <string>

namespace NV::test {

// MAIN with two outputs made by the engine's own Constant nodes.
inline std::string twoConstants(const std::string &first = "<int 1 >", const std::string &second = "<float 2.5 >") {
   return R"(<?xml version="1.0" encoding="UTF-8"?>
<Document version="1" connectionPort="0">
  <Network name="MAIN" type="plain">
    <Node name="a" type="Constant"><Parameter name="VALUE" type="object" value=")" + first + R"(" /></Node>
    <Node name="b" type="Constant"><Parameter name="VALUE" type="object" value=")" + second + R"(" /></Node>
    <NetTerminal kind="output" node="a" terminal="VALUE" name="FIRST" />
    <NetTerminal kind="output" node="b" terminal="VALUE" name="SECOND" />
  </Network>
</Document>
)";
}

// MAIN with a node but no output: nothing pulls it.
inline std::string withoutOutputs() {
   return R"(<?xml version="1.0" encoding="UTF-8"?>
<Document version="1">
  <Network name="MAIN" type="plain">
    <Node name="c" type="TestCount" />
  </Network>
</Document>
)";
}

// MAIN loops over frames 0 .. limit-1 of the test toolbox's counter, pacing
// each frame, and prints the last. Link 1 carries every count. With trace,
// every count is also printed as it passes.
inline std::string countingLoop(int limit, int micros, int port = 0, bool trace = false) {
   const std::string last = trace ? "trace" : "pace";
   return R"(<?xml version="1.0" encoding="UTF-8"?>
<Document version="1" connectionPort=")" + std::to_string(port) + R"(">
  <Network name="MAIN" type="plain">
    <Node name="loop" type="counting" />
    <NetTerminal kind="output" node="loop" terminal="LAST" name="LAST" />
  </Network>
  <Network name="counting" type="iterator">
    <Node name="count" type="TestCount" />
    <Node name="pace" type="TestPace"><Parameter name="MICROS" type="int" value=")" + std::to_string(micros) + R"(" /></Node>
    <Node name="below" type="TestBelow"><Parameter name="LIMIT" type="int" value=")" + std::to_string(limit) + R"(" /></Node>
    <Link id="1" from="count" output="OUTPUT" to="pace" input="INPUT" />
    <Link id="2" from="count" output="OUTPUT" to="below" input="INPUT" />)" +
          (trace ? R"(
    <Node name="trace" type="TestTrace" />
    <Link id="3" from="pace" output="OUTPUT" to="trace" input="INPUT" />)"
                 : "") +
          R"(
    <NetTerminal kind="output" node=")" + last + R"(" terminal="OUTPUT" name="LAST" />
    <NetTerminal kind="condition" node="below" terminal="OUTPUT" name="GO" />
  </Network>
</Document>
)";
}

// MAIN is a TestCount followed by nodes - 1 TestPace nodes in a row, or (with
// nested) by one node of network s1, which holds one of s2, and so on to
// s<nodes - 1>, which holds a TestCount. Either prints <int 0 >.
inline std::string deepDocument(int nodes, bool nested) {
   std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<Document version="1" connectionPort="0">
)";
   if (!nested) {
      text += "<Network name=\"MAIN\" type=\"plain\"><Node name=\"n0\" type=\"TestCount\" />\n";
      for (int i = 1; i < nodes; i++) text += "<Node name=\"n" + std::to_string(i) + "\" type=\"TestPace\" />\n";
      for (int i = 1; i < nodes; i++)
         text += "<Link id=\"" + std::to_string(i) + "\" from=\"n" + std::to_string(i - 1) + "\" output=\"OUTPUT\" to=\"n" +
                 std::to_string(i) + "\" input=\"INPUT\" />\n";
      text += "<NetTerminal kind=\"output\" node=\"n" + std::to_string(nodes - 1) +
              "\" terminal=\"OUTPUT\" name=\"OUT\" /></Network>\n";
      return text + "</Document>\n";
   }
   for (int i = 0; i < nodes; i++) {
      const std::string name = i == 0 ? "MAIN" : "s" + std::to_string(i);
      const bool last = i + 1 == nodes;
      text += "<Network name=\"" + name + "\" type=\"plain\"><Node name=\"inner\" type=\"" +
              (last ? std::string("TestCount") : "s" + std::to_string(i + 1)) +
              "\" /><NetTerminal kind=\"output\" node=\"inner\" terminal=\"" + (last ? "OUTPUT" : "OUT") +
              "\" name=\"OUT\" /></Network>\n";
   }
   return text + "</Document>\n";
}

}  // namespace NV::test

#endif
