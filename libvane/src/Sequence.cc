#include "Node.h"
#include "Vector.h"

namespace NV {

// Walks the list at INPUT: at frame count, OUTPUT is the element whose index
// is count and NOT_END tells whether count is below the list's length. An
// iterator whose condition is NOT_END visits every element once, in order.
class Sequence : public Node {
   int inputID;
   int outputID;
   int notEndID;

 public:
   Sequence(std::string nodeName, const ParameterSet &params)
       : Node(std::move(nodeName), params), inputID(addInput("INPUT")), outputID(addOutput("OUTPUT")),
         notEndID(addOutput("NOT_END")) {}

   ObjectRef getOutput(int output_id, int count) override {
      FrameInProgress pulling(*this, output_id, count);
      ObjectRef input = getInput(inputID, count);
      const auto *list = dynamic_cast<const Vector<ObjectRef> *>(input.get());
      if (!list)
         throw_error(true, "INPUT must be a Vector<ObjectRef>, not " + (input.get() ? input->className() : "nothing"),
                     __FILE__, __LINE__);
      const long long length = static_cast<long long>(list->size());
      if (output_id == notEndID) return count < length ? TrueObject : FalseObject;
      rt_assert(output_id == outputID && count >= 0 && count < length,
                "no element " + std::to_string(count) + " in a list of " + std::to_string(length), __FILE__,
                __LINE__);
      return (*list)[static_cast<std::size_t>(count)];
   }
};

static int dummy_initializer_forSequence =
    Node::addFactory("Sequence", new NodeFactory<Sequence>("Sequence")) + Node::addXPM("Sequence", nullptr);

}  // namespace NV
