#ifndef NV_DOCUMENT_RIG_H
#define NV_DOCUMENT_RIG_H

// Runs documents the way users do: with the built runner, QTVANE_PATH, and
// the toolbox under test (NORVANE_TEST_TOOLBOX_DIR, the plug-in's folder) or
// every built toolbox (NORVANE_TOOLBOX_ROOT) on NORVANE_PATH.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nvtest.h"

namespace NV::test {

inline std::string xmlEscaped(const std::string &text) {
   std::string out;
   for (char c : text) {
      if (c == '<') out += "&lt;";
      else if (c == '>') out += "&gt;";
      else if (c == '&') out += "&amp;";
      else if (c == '"') out += "&quot;";
      else if (c == '\n') out += "&#10;";
      else out += c;
   }
   return out;
}

// A node's parameters as document records: name, type, value.
struct Param {
   std::string name, type, value;
};

inline std::string paramsXml(const std::vector<Param> &params) {
   std::string xml;
   for (const Param &p : params)
      xml += "<Parameter name=\"" + p.name + "\" type=\"" + p.type + "\" value=\"" + xmlEscaped(p.value) + "\"/>";
   return xml;
}

inline std::string constantNode(const std::string &name, const std::string &objectText) {
   return "<Node name=\"" + name + "\" type=\"Constant\">" + paramsXml({{"VALUE", "object", objectText}}) +
          "</Node>";
}

// The text form of a list of float frames.
inline std::string frameList(const std::vector<std::vector<float>> &frames) {
   std::ostringstream text;
   text << "<Vector<ObjectRef>";
   for (const auto &frame : frames) {
      text << " <Vector<float>";
      for (float v : frame) text << " " << v;
      text << " >";
   }
   text << " >";
   return text.str();
}

// The numbers of a printed float frame.
inline std::vector<float> numbersIn(const std::string &line) {
   std::istringstream in(line.substr(line.find(' ') + 1));
   std::vector<float> values;
   for (float v; in >> v;) values.push_back(v);
   return values;
}

struct DocumentRun {
   int exitCode;  // the runner's: 0 after a run, 1 after a failure, -1 when it did not exit
   std::string out, err;
   std::vector<std::string> saved;  // the lines a Save node wrote
};

// The numbers of every frame a Save node wrote.
inline std::vector<std::vector<float>> savedFrames(const DocumentRun &run) {
   std::vector<std::vector<float>> frames;
   for (const std::string &line : run.saved) frames.push_back(numbersIn(line));
   return frames;
}

// Runs the runner on the document at path, in workDir when one is given.
// Standard output comes through a pipe: a document's Save node may reopen
// /dev/stdout, which must then not be a file the runner also writes. A
// fileSizeLimit other than 0 limits every file the runner writes (its
// standard error included) to that many bytes, as a full disk would: a write
// past it fails with "File too large" rather than ending the runner.
inline DocumentRun runRunner(const std::string &path, const std::string &toolboxPath = NORVANE_TEST_TOOLBOX_DIR,
                             const std::string &workDir = "", std::size_t fileSizeLimit = 0) {
   const std::string err = scratchFile("runner.err");
   const std::string limit =
       fileSizeLimit ? "prlimit --fsize=" + std::to_string(fileSizeLimit) + ": " : std::string();
   const std::string command = (workDir.empty() ? "" : "cd " + workDir + " && ") +
                               (fileSizeLimit ? "trap '' XFSZ && " : "") +
                               "NORVANE_ANNOUNCE_ADDRESS=127.0.0.1 NORVANE_PATH=" + toolboxPath + " " + limit +
                               QTVANE_PATH " " + path + " 2>" + err;
   DocumentRun run{-1, "", "", {}};
   FILE *pipe = popen(command.c_str(), "r");
   if (!pipe) return run;
   char chunk[4096];
   for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) run.out.append(chunk, n);
   const int status = pclose(pipe);
   run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
   run.err = fileContents(err);
   std::filesystem::remove(err);
   return run;
}

// Runs a document of body (its networks) with the toolbox under test; with
// savePath, reads back the lines a Save node wrote there.
inline DocumentRun runDocument(const std::string &body, const std::string &savePath = "") {
   const std::string doc = scratchFile("doc.n");
   std::ofstream(doc) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document version=\"1\">" << body
                      << "</Document>\n";
   DocumentRun run = runRunner(doc);
   if (!savePath.empty()) {
      std::istringstream lines(fileContents(savePath));
      for (std::string line; std::getline(lines, line);) run.saved.push_back(line);
      std::filesystem::remove(savePath);
   }
   std::filesystem::remove(doc);
   return run;
}

// Runs a node of type that applies the model modelText (on its input modelInput)
// to each of frames in turn (on frameInput); answers the frames it made.
inline DocumentRun applyNode(const std::string &type, const std::vector<Param> &params, const std::string &modelText,
                     const std::vector<std::vector<float>> &frames, const std::string &frameInput,
                             const std::string &modelInput) {
   const std::string saved = scratchFile("doc.saved");
   const std::string body =
       "<Network name=\"MAIN\" type=\"plain\">" + constantNode("frames", frameList(frames)) +
       constantNode("model", modelText) +
       "<Node name=\"loop\" type=\"loop\"/>"
       "<Link id=\"1\" from=\"frames\" output=\"VALUE\" to=\"loop\" input=\"FRAMES\"/>"
       "<Link id=\"2\" from=\"model\" output=\"VALUE\" to=\"loop\" input=\"MODEL\"/>"
       "<NetTerminal kind=\"output\" node=\"loop\" terminal=\"OUTPUT\" name=\"OUTPUT\"/>"
       "</Network>"
       "<Network name=\"loop\" type=\"iterator\">"
       "<Node name=\"seq\" type=\"Sequence\"/>"
       "<Node name=\"node\" type=\"" + type + "\">" + paramsXml(params) + "</Node>"
       "<Node name=\"save\" type=\"Save\">" + paramsXml({{"FILENAME", "string", saved}}) + "</Node>"
       "<Link id=\"3\" from=\"seq\" output=\"OUTPUT\" to=\"node\" input=\"" + frameInput + "\"/>"
       "<Link id=\"4\" from=\"node\" output=\"OUTPUT\" to=\"save\" input=\"INPUT\"/>"
       "<NetTerminal kind=\"input\" node=\"seq\" terminal=\"INPUT\" name=\"FRAMES\"/>"
       "<NetTerminal kind=\"input\" node=\"node\" terminal=\"" + modelInput + "\" name=\"MODEL\"/>"
       "<NetTerminal kind=\"output\" node=\"save\" terminal=\"OUTPUT\" name=\"OUTPUT\"/>"
       "<NetTerminal kind=\"condition\" node=\"seq\" terminal=\"NOT_END\" name=\"NOT_END\"/>"
       "</Network>";
   return runDocument(body, saved);
}

// Runs a training node of type with a constant on each of its inputs (name,
// object text); its model is printed on standard output.
inline DocumentRun trainNodeOn(const std::string &type, const std::vector<Param> &params,
                               const std::vector<std::pair<std::string, std::string>> &inputs) {
   std::string body = "<Network name=\"MAIN\" type=\"plain\">";
   int link = 1;
   for (const auto &[input, text] : inputs)
      body += constantNode("in" + input, text) + "<Link id=\"" + std::to_string(link++) + "\" from=\"in" + input +
              "\" output=\"VALUE\" to=\"node\" input=\"" + input + "\"/>";
   body += "<Node name=\"node\" type=\"" + type + "\">" + paramsXml(params) + "</Node>"
           "<NetTerminal kind=\"output\" node=\"node\" terminal=\"OUTPUT\" name=\"OUTPUT\"/>"
           "</Network>";
   return runDocument(body);
}

// Runs a training node of type on the list framesText.
inline DocumentRun trainNode(const std::string &type, const std::vector<Param> &params, const std::string &framesText) {
   return trainNodeOn(type, params, {{"FRAMES", framesText}});
}

}  // namespace NV::test

#endif
