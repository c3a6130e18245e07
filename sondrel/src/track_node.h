#ifndef NV_TRACK_NODE_H
#define NV_TRACK_NODE_H

// The tracking nodes: each frame they feed their mixture the candidates of an
// input frame LOOKAHEAD frames later and output one record per confirmed
// filter, with its id. A frame without candidates repeats the last output and
// leaves the filters as they were. Report(count, filter) is called for each
// confirmed filter (the direction tracker prints a line).

#include <memory>
#include <string>
#include <vector>

#include "BufferedNode.h"
#include "SourceInfo.h"
#include "Vector.h"
#include "node_parameters.h"
#include "particle_mixture.h"

namespace NV {

template <class Model, class Report>
class TrackNode : public BufferedNode {
   int inputID, outputID;
   int lookAhead;
   BasicParticleMixture<Model> mixture{particlesPerFilter, 0.05f};
   RCPtr<Vector<ObjectRef>> last;

 public:
   static constexpr int particlesPerFilter = 1000;
   // The spread of a candidate's position.
   static constexpr float candidateSigma = 0.05f;

   TrackNode(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      inputID = addInput("INPUT");
      outputID = addOutput("OUTPUT");
      inOrder = true;
      last = RCPtr<Vector<ObjectRef>>(Vector<ObjectRef>::alloc(0));
      lookAhead = params.exist("LOOKAHEAD") ? boundedParameter(*this, params, "LOOKAHEAD", 0, maxRequestFrames) : 80;
      inputsCache[inputID].lookAhead = lookAhead;
      inputsCache[inputID].lookBack = lookAhead;
   }

   void calculate(int, int count, Buffer &out) override {
      const RCPtr<Vector<ObjectRef>> in = getInput(inputID, count + lookAhead);
      if (in->empty()) {
         out[count] = last;
         return;
      }
      std::vector<Candidate> candidates;
      for (const ObjectRef &element : *in) {
         const SourceInfo &s = object_cast<SourceInfo>(element);
         candidates.push_back({{s.x, s.y, s.z}, s.strength, candidateSigma});
      }
      mixture.predict();
      mixture.resample();
      mixture.update(candidates, count);
      last = RCPtr<Vector<ObjectRef>>(Vector<ObjectRef>::alloc(0));
      for (const auto &filter : mixture.tracked()) {
         if (!filter->confirmed) continue;
         Report{}(count, *filter);
         auto *record = new SourceInfo;
         last->push_back(ObjectRef(record));
         const Point mean = filter->getStats();
         record->x = mean.x;
         record->y = mean.y;
         record->z = mean.z;
         record->strength = filter->activeProbability;
         record->age = filter->sinceStrong;
         record->source_id = filter->id;
      }
      out[count] = last;
   }
};

}  // namespace NV

#endif
