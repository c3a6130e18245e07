#include <cerrno>
#include <cstring>
#include <fstream>

#include "ObjectParser.h"
#include "Node.h"

namespace NV {

// One object read with the generic reader from the file FILENAME when the
// network is initialised, and given at every frame.
class Load : public Node {
   std::string fileName;
   ObjectRef value;

 public:
   Load(std::string nodeName, const ParameterSet &params)
       : Node(std::move(nodeName), params), fileName(object_cast<String>(params.get("FILENAME"))) {
      addOutput("OUTPUT");
   }

   void initialize() override {
      Node::initialize();
      std::ifstream file(fileName);
      rt_assert(file.is_open(), "cannot open " + fileName + ": " + std::strerror(errno), __FILE__, __LINE__);
      try {
         file >> value;
      } catch (BaseException *e) {
         throw chainNodeError(e, this, "cannot read an object from " + fileName, __FILE__, __LINE__);
      }
   }

   ObjectRef getOutput(int, int) override { return value; }
};

static int dummy_initializer_forLoad =
    Node::addFactory("Load", new NodeFactory<Load>("Load")) + Node::addXPM("Load", nullptr);

}  // namespace NV
