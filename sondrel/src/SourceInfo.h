#ifndef NV_SOURCE_INFO_H
#define NV_SOURCE_INFO_H

#include <iosfwd>
#include <string>

#include "Object.h"

namespace NV {

// One localised or tracked sound source: a direction (or a position), how
// strong or probable it is, the tracker's frame count and identifier, and the
// endpoint that receives its separated audio, if any. Localisers' candidates
// carry no identifier (-1).
class SourceInfo : public Object {
 public:
   float x = 0.0f, y = 0.0f, z = 0.0f;
   float strength = 0.0f;
   int age = 0;
   int source_id = -1;
   bool has_host = false;
   std::string host;
   int port = 0;

   // Items a record may hold before its closing ">": records come from the
   // network, so a stream of items never closed is refused.
   static constexpr int maxItems = 64;

   void printOn(std::ostream &out) const override;
   // Reads the items after the type word, up to the closing ">".
   void readFrom(std::istream &in) override;
   ObjectRef clone() override;
};

// The typed reader: "<SourceInfo", then the items.
std::istream &operator>>(std::istream &in, SourceInfo &record);

// The text form of a record, or of a list of objects, as a String.
ObjectRef SourceInfoToStringConversion(ObjectRef in);
ObjectRef VectorObjectRefToString(ObjectRef in);

}  // namespace NV

#endif
