#ifndef NV_CODEBOOK_MAP_H
#define NV_CODEBOOK_MAP_H

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "vq.h"

namespace NV {

// Maps a frame to the mean output vector of its class under a quantiser.
class CodebookMap : public Object {
   RCPtr<VQ> mapIn;
   std::vector<std::vector<float>> mapOut;  // one output vector per class

 public:
   CodebookMap() = default;
   // Input frame i goes with output frame i; every output frame holds at
   // least length values and every input frame the quantiser's length.
   // Frames in a class outside the quantiser's count are left out.
   CodebookMap(RCPtr<VQ> vq, std::vector<float *> inFrames, std::vector<float *> outFrames, int length);

   const VQ *quantiser() const { return mapIn.get(); }
   int outputLength() const { return mapOut.empty() ? 0 : static_cast<int>(mapOut[0].size()); }

   // Why the map cannot be applied, or empty when it can.
   std::string fault() const;
   // The output vector of the input's class, or null for a class the map
   // has no vector for. input holds the quantiser's length.
   const float *calcOutput(const float *input) const;

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
};

std::istream &operator>>(std::istream &in, CodebookMap &map);

}  // namespace NV

#endif
