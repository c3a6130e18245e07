/*
 * Turns one source position and a microphone table into steering delays and publishes them twice,
 * as a float vector and as text. calculate() pulls the source first, then the microphones, hands
 * both to steeringDelays() and stores the two results under the same count. A nil source gives nil
 * on both outputs, without MIC_POS being read in that call.
 */
#include "BufferedNode.h"
#include "Matrix.h"
#include "NodeFactory.h"
#include "SourceInfo.h"
#include "Vector.h"
#include "node_refusal.h"
#include "steering.h"

namespace NV {

// The steering vector of the array towards one source record: a delay per
// microphone, as floats and as one line of text.
class SteeringVector3D : public BufferedNode {
   int inputID, micPosID, outputID, stringID;

   // calculate() is handed a single Buffer but has two outputs to fill, so both are written
   // through their ids.
   void store(int id, int count, ObjectRef value) { (*outputs[id].buffer)[count] = std::move(value); }

 public:
   SteeringVector3D(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      micPosID = addInput("MIC_POS");
      outputID = addOutput("OUTPUT");
      stringID = addOutput("STRING");
      inOrder = true;
   }

   void calculate(int, int count, Buffer &) override {
      const ObjectRef in = getInput(inputID, count);
      // Both outputs are made by one call, whichever is asked for.
      if (in->isNil()) {
         store(outputID, count, nilObject);
         store(stringID, count, nilObject);
         return;
      }
      const SourceInfo &source = object_cast<SourceInfo>(in);
      const RCPtr<Matrix<float>> m = getInput(micPosID, count);
      // Columns 0 to 2 are read below, so fewer are refused; further columns are ignored.
      if (m->ncols() < 3)
         refuseFor(*this, "MIC_POS must have columns x, y, z, not " + std::to_string(m->ncols()));
      std::vector<Point> mics(static_cast<std::size_t>(m->nrows()));
      // One row per microphone, and the delays come out in the order of the rows.
      for (std::size_t i = 0; i < mics.size(); i++) {
         const int r = static_cast<int>(i);
         mics[i] = {(*m)(r, 0), (*m)(r, 1), (*m)(r, 2)};
      }
      const std::vector<float> delays = steeringDelays({source.x, source.y, source.z}, mics);
      RCPtr<Vector<float>> vector(Vector<float>::alloc(delays.size()));
      std::copy(delays.begin(), delays.end(), vector->begin());
      store(outputID, count, vector);
      store(stringID, count, ObjectRef(new String(steeringText(delays))));
   }
};

static int dummy_initializer_forSteeringVector3D =
    Node::addFactory("SteeringVector3D", new NodeFactory<SteeringVector3D>("SteeringVector3D")) +
    Node::addXPM("SteeringVector3D", nullptr);

}  // namespace NV
