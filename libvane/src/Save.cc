#include <fstream>
#include <sstream>

#include "BufferedNode.h"
#include "standard_streams.h"
#include "system_reason.h"

namespace NV {

// Passes its input on and appends each frame's value, in its text form, as a
// line of the file FILENAME, which initialisation empties. Frames are written
// in order, each once. /dev/stdout and /dev/stderr are the runner's own
// streams, never emptied.
class Save : public BufferedNode {
   int inputID;
   std::string fileName;
   std::ofstream file;
   std::ostream *out = nullptr;  // the file, or a standard stream
   std::ostringstream text;      // one line, reused

 public:
   Save(std::string nodeName, const ParameterSet &params)
       : BufferedNode(std::move(nodeName), params), inputID(addInput("INPUT")),
         fileName(object_cast<String>(params.get("FILENAME"))) {
      addOutput("OUTPUT");
      inOrder = true;
   }

   void initialize() override {
      out = standardStreamNamed(fileName);
      if (!out) {
         file.close();
         file.clear();
         errno = 0;
         file.open(fileName, std::ios::out | std::ios::trunc);
         if (!file.is_open())
            throw_error(true, "cannot open " + fileName + " for writing" + systemReason(), __FILE__, __LINE__);
         out = &file;
      }
      BufferedNode::initialize();
   }

   void calculate(int, int count, Buffer &output) override {
      ObjectRef value = getInput(inputID, count);
      text.str({});
      text << value << '\n';
      // One write per line: other documents may print to the same stream.
      const std::string_view line = text.view();
      errno = 0;
      out->write(line.data(), static_cast<std::streamsize>(line.size()));
      out->flush();
      if (!out->good()) throw_error(true, "cannot write to " + fileName + systemReason(), __FILE__, __LINE__);
      output[count] = value;
   }
};

static int dummy_initializer_forSave =
    Node::addFactory("Save", new NodeFactory<Save>("Save")) + Node::addXPM("Save", nullptr);

}  // namespace NV
