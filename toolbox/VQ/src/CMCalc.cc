/*
 * Pipeline node that answers each input frame with the mean output vector of its class. The
 * constructor adds the ports and reads OUTPUTLENGTH; calculate then pulls the map and the frame
 * for one count, checks them against each other and copies the mapped vector into a fresh output.
 * The code after each check relies on refuseFor not returning.
 */
#include <algorithm>

#include "BufferedNode.h"
#include "CodebookMap.h"
#include "Vector.h"
#include "node_refusal.h"

namespace NV {

// The output vector of each frame's class in a codebook map.
class CMCalc : public BufferedNode {
   int inputID;
   int cmID;
   int outputID;
   int outputLength;

 public:
   CMCalc(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      cmID = addInput("CM");
      outputID = addOutput("OUTPUT");
      outputLength = dereference_cast<int>(parameters.get("OUTPUTLENGTH"));
      if (outputLength < 0) refuseFor(*this, "OUTPUTLENGTH is negative");
   }

   void calculate(int, int count, Buffer &out) override {
      ObjectRef cmRef = getInput(cmID, count);
      ObjectRef frameRef = getInput(inputID, count);
      const CodebookMap &cm = object_cast<CodebookMap>(cmRef);
      const Vector<float> &x = object_cast<Vector<float>>(frameRef);
      // Has to precede the other uses of the map: an empty answer means that there is a quantiser
      // to dereference and that the output vectors share one length, so outputLength(), taken from
      // the first, holds for the class chosen below.
      const std::string fault = cm.fault();
      if (!fault.empty()) refuseFor(*this, fault);
      // A smaller OUTPUTLENGTH keeps the leading values: 3 with a map of 5 copies elements 0 to 2.
      // A larger one would make the copy read past the vector.
      if (outputLength > cm.outputLength())
         refuseFor(*this, "OUTPUTLENGTH is " + std::to_string(outputLength) + ", beyond the map's " +
                              std::to_string(cm.outputLength()));
      // The quantiser reads its full length unchecked. A negative length counts as 0, as the cast
      // would turn it into a huge size.
      if (x.size() < static_cast<std::size_t>(std::max(cm.quantiser()->getLength(), 0)))
         refuseFor(*this, "Input frame shorter than the quantiser's vectors");
      const float *mapped = cm.calcOutput(x.data());
      if (mapped == nullptr) refuseFor(*this, "The quantiser gives a class the map has no vector for");
      RCPtr<Vector<float>> output(Vector<float>::alloc(outputLength));
      std::copy(mapped, mapped + outputLength, output->begin());
      out[count] = output;
   }
};

static int dummy_initializer_forCMCalc =
    Node::addFactory("CMCalc", new NodeFactory<CMCalc>("CMCalc")) + Node::addXPM("CMCalc", nullptr);

}  // namespace NV
