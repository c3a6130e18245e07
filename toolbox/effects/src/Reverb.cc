/*
 * Runs a revmodel over pairs of LEFT and RIGHT input frames and stores the two resulting frames
 * under the same count. The model is made in initialize(), which has to come before the first
 * calculate(), and is replaced in reset().
 */
#include <memory>

#include "BufferedNode.h"
#include "Vector.h"
#include "node_parameters.h"
#include "node_refusal.h"
#include "revmodel.h"

namespace NV {

// Stereo reverberation. The model carries the tail from frame to frame, so
// frames are computed in order, each once, and both outputs of a frame come
// from one pass.
class Reverb : public BufferedNode {
   int leftInID;
   int rightInID;
   int leftOutID;
   int rightOutID;
   std::unique_ptr<revmodel> model;

   // Parameters that are given override the model's initial settings.
   void setReverbParams() {
      const struct {
         const char *name;
         void (revmodel::*set)(float);
      } settings[] = {{"ROOMSIZE", &revmodel::setroomsize},
                      {"DAMP", &revmodel::setdamp},
                      {"WET", &revmodel::setwet},
                      {"DRY", &revmodel::setdry},
                      {"WIDTH", &revmodel::setwidth}};
      for (const auto &s : settings)
         if (const auto value = optionalValue<float>(parameters, s.name)) (model.get()->*s.set)(*value);
   }

   // A new object starts without the old one's sound. The settings live in the model, so they have
   // to be applied again each time.
   void newModel() {
      model = std::make_unique<revmodel>();
      setReverbParams();
   }

 public:
   Reverb(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      leftInID = addInput("LEFT");
      rightInID = addInput("RIGHT");
      leftOutID = addOutput("LEFT");
      rightOutID = addOutput("RIGHT");
      inOrder = true;
   }

   void initialize() override {
      BufferedNode::initialize();
      newModel();
   }

   // Drops the whole tail.
   void reset() override {
      BufferedNode::reset();
      newModel();
   }

   // The output asked for and its buffer are ignored, because both outputs are stored through
   // `outputs` whichever one was requested.
   void calculate(int, int count, Buffer &) override {
      // The two refs hold the input objects while `left` and `right` refer into them.
      const ObjectRef leftRef = getInput(leftInID, count);
      const ObjectRef rightRef = getInput(rightInID, count);
      const Vector<float> &left = object_cast<Vector<float>>(leftRef);
      const Vector<float> &right = object_cast<Vector<float>>(rightRef);
      // Checked before the model runs, since processreplace takes one sample count for both sides.
      if (left.size() != right.size()) refuseFor(*this, "Two different frame lengths for Reverb");
      const std::size_t n = left.size();
      RCPtr<Vector<float>> outLeft(Vector<float>::alloc(n));
      RCPtr<Vector<float>> outRight(Vector<float>::alloc(n));
      model->processreplace(left.data(), right.data(), outLeft->data(), outRight->data(), static_cast<long>(n), 1);
      (*outputs[leftOutID].buffer)[count] = outLeft;
      (*outputs[rightOutID].buffer)[count] = outRight;
   }
};

// Registration happens as a side effect of initializing this static; its value is not used.
static int dummy_initializer_forReverb =
    Node::addFactory("Reverb", new NodeFactory<Reverb>("Reverb")) + Node::addXPM("Reverb", nullptr);

}  // namespace NV
