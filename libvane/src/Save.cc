#include <fstream>

#include "BufferedNode.h"

namespace NV {

// Passes its input on and appends each frame's value, in its text form, as a
// line of the file FILENAME, which initialisation empties. Frames are written
// in order, each once.
class Save : public BufferedNode {
   int inputID;
   std::string fileName;
   std::ofstream file;

 public:
   Save(std::string nodeName, const ParameterSet &params)
       : BufferedNode(std::move(nodeName), params), inputID(addInput("INPUT")),
         fileName(object_cast<String>(params.get("FILENAME"))) {
      addOutput("OUTPUT");
      inOrder = true;
   }

   void initialize() override {
      file.close();
      file.clear();
      file.open(fileName, std::ios::out | std::ios::trunc);
      rt_assert(file.is_open(), "cannot open " + fileName + " for writing", __FILE__, __LINE__);
      BufferedNode::initialize();
   }

   void calculate(int, int count, Buffer &out) override {
      ObjectRef value = getInput(inputID, count);
      file << value << '\n';
      file.flush();
      rt_assert(file.good(), "cannot write to " + fileName, __FILE__, __LINE__);
      out[count] = value;
   }
};

static int dummy_initializer_forSave =
    Node::addFactory("Save", new NodeFactory<Save>("Save")) + Node::addXPM("Save", nullptr);

}  // namespace NV
