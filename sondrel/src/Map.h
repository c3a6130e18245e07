#ifndef NV_SOURCE_MAP_H
#define NV_SOURCE_MAP_H

#include <map>

#include "Object.h"

namespace NV {

// An ordered map that travels along a link: separation hands the sinks one
// signal per tracked source, keyed by its identifier. It has no text form
// (printing writes nothing) and is not registered under any name.
template <class K, class V>
class Map : public Object, public std::map<K, V> {
 public:
   Map() = default;
   ~Map() override { this->clear(); }
   void printOn(std::ostream &) const override {}
};

}  // namespace NV

#endif
