#ifndef NV_AUDIO_INFO_H
#define NV_AUDIO_INFO_H

#include <istream>
#include <ostream>
#include <string>

#include "Object.h"

namespace NV {

// An annotation of a stretch of audio: its text and two optional pairs of
// positions, a coarse one and a fine one.
class AudioInfo : public Object {
 public:
   std::string ortho;
   bool has_coarse = false;
   int coarse_start = 0;
   int coarse_end = 0;
   bool has_fine = false;
   int fine_start = 0;
   int fine_end = 0;

   AudioInfo() = default;

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
};

std::istream &operator>>(std::istream &in, AudioInfo &info);

}  // namespace NV

#endif
