/*
 * A node that pulls a model and an input vector for each frame, runs the model's evaluation and
 * stores a copy of the result, adding its own context to exceptions on their way up.
 */
#include "BufferedNode.h"
#include "FuzzyModel.h"
#include "Vector.h"

namespace NV {

// Evaluates a ready model on each frame's crisp inputs, without rebuilding
// or checking it.
class FuzzyModelExec : public BufferedNode {
   int modelID;
   int inputID;
   int outputID;

 public:
   FuzzyModelExec(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      modelID = addInput("MODEL");
      outputID = addOutput("OUTPUT");
   }

   void calculate(int, int count, Buffer &out) override {
      try {
         // Both handles stay in scope until the end of the block, because model and inputs are
         // references into the objects they hold.
         ObjectRef modelValue = getInput(modelID, count);
         ObjectRef inputValue = getInput(inputID, count);
         FuzzyModel &model = object_cast<FuzzyModel>(modelValue);
         Vector<float> &inputs = object_cast<Vector<float>>(inputValue);
         // evaluate returns a reference, so the clone gives this frame values of its own.
         out[count] = model.evaluate(inputs).clone();
      } catch (BaseException *e) {
         throw e->add(new GeneralException("Exception caught in FuzzyModelExec", __FILE__, __LINE__));
      }
   }
};

static int dummy_initializer_forFuzzyModelExec =
    Node::addFactory("FuzzyModelExec", new NodeFactory<FuzzyModelExec>("FuzzyModelExec")) +
    Node::addXPM("FuzzyModelExec", nullptr);

}  // namespace NV
