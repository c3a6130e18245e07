#ifndef NV_FUZZY_DOCUMENTS_H
#define NV_FUZZY_DOCUMENTS_H

// Documents that run the fuzzy nodes with the built runner: a model node fed
// with constant sets and rules, applied in an iterator to a list of input
// frames.

#include <string>
#include <vector>

#include "document_rig.h"
#include "fuzzy_fixtures.h"

namespace NV::test {

// Runs a model node of type (or, with exec, FuzzyModelExec applying the model
// node's MODEL output) on each of frames; its output is saved frame by frame.
inline DocumentRun runModel(const std::string &type, const ModelParts &parts,
                            const std::vector<std::vector<float>> &frames, const std::string &output = "OUTPUT",
                            bool exec = false) {
   const std::string saved = scratchFile("fuzzy.saved");
   std::string body = "<Network name=\"MAIN\" type=\"plain\">" + constantNode("frames", frameList(frames)) +
                      constantNode("rules", listText(parts.rules)) +
                      constantNode("inputs", listText(parts.inputSets)) +
                      constantNode("outputs", listText(parts.outputSets)) +
                      "<Node name=\"loop\" type=\"loop\"/>"
                      "<Link id=\"1\" from=\"frames\" output=\"VALUE\" to=\"loop\" input=\"FRAMES\"/>"
                      "<Link id=\"2\" from=\"rules\" output=\"VALUE\" to=\"loop\" input=\"RULES\"/>"
                      "<Link id=\"3\" from=\"inputs\" output=\"VALUE\" to=\"loop\" input=\"ANTECEDENT_SETS\"/>"
                      "<Link id=\"4\" from=\"outputs\" output=\"VALUE\" to=\"loop\" input=\"CONSEQUENT_SETS\"/>"
                      "<NetTerminal kind=\"output\" node=\"loop\" terminal=\"OUTPUT\" name=\"OUTPUT\"/>"
                      "</Network>"
                      "<Network name=\"loop\" type=\"iterator\">"
                      "<Node name=\"seq\" type=\"Sequence\"/>"
                      "<Node name=\"model\" type=\"" + type + "\"/>"
                      "<Node name=\"save\" type=\"Save\">" + paramsXml({{"FILENAME", "string", saved}}) + "</Node>"
                      "<Link id=\"5\" from=\"seq\" output=\"OUTPUT\" to=\"model\" input=\"INPUT\"/>";
   if (exec)
      body += "<Node name=\"exec\" type=\"FuzzyModelExec\"/>"
              "<Link id=\"6\" from=\"seq\" output=\"OUTPUT\" to=\"exec\" input=\"INPUT\"/>"
              "<Link id=\"7\" from=\"model\" output=\"MODEL\" to=\"exec\" input=\"MODEL\"/>"
              "<Link id=\"8\" from=\"exec\" output=\"OUTPUT\" to=\"save\" input=\"INPUT\"/>";
   else
      body += "<Link id=\"6\" from=\"model\" output=\"" + output + "\" to=\"save\" input=\"INPUT\"/>";
   body += "<NetTerminal kind=\"input\" node=\"seq\" terminal=\"INPUT\" name=\"FRAMES\"/>"
           "<NetTerminal kind=\"input\" node=\"model\" terminal=\"RULES\" name=\"RULES\"/>"
           "<NetTerminal kind=\"input\" node=\"model\" terminal=\"ANTECEDENT_SETS\" name=\"ANTECEDENT_SETS\"/>"
           "<NetTerminal kind=\"input\" node=\"model\" terminal=\"CONSEQUENT_SETS\" name=\"CONSEQUENT_SETS\"/>"
           "<NetTerminal kind=\"output\" node=\"save\" terminal=\"OUTPUT\" name=\"OUTPUT\"/>"
           "<NetTerminal kind=\"condition\" node=\"seq\" terminal=\"NOT_END\" name=\"NOT_END\"/>"
           "</Network>";
   return runDocument(body, saved);
}

// Runs one node of type with parameters and prints its output.
inline DocumentRun printNode(const std::string &type, const std::vector<Param> &params,
                             const std::string &output) {
   return runDocument("<Network name=\"MAIN\" type=\"plain\"><Node name=\"node\" type=\"" + type + "\">" +
                      paramsXml(params) + "</Node><NetTerminal kind=\"output\" node=\"node\" terminal=\"" + output +
                      "\" name=\"OUT\"/></Network>");
}

}  // namespace NV::test

#endif
