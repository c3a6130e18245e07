#ifndef NV_PROBE_VALUES_H
#define NV_PROBE_VALUES_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ObjectRef.h"
#include "Vector.h"

namespace NV {

// Cuts the probe server's byte stream into whole values. A value is a text
// form, from its "<" to the ">" that balances it; nothing else frames them,
// so a value may arrive in pieces or several in one read, after the server's
// reply line. Bytes between values (reply lines, line ends) are skipped.
class ProbeValueFramer {
 public:
   static constexpr std::size_t defaultLimit = 1 << 20;

   explicit ProbeValueFramer(std::size_t limit = defaultLimit) : limit(limit) {}

   // The values that these bytes complete, in order.
   std::vector<std::string> push(std::string_view bytes);
   // Values dropped because they grew beyond the limit.
   std::size_t dropped() const { return droppedValues; }
   std::size_t pending() const { return value.size(); }

 private:
   std::size_t limit;
   std::string value;  // the unfinished value
   std::size_t depth = 0;
   bool discarding = false;  // inside a value already dropped for its size
   std::size_t droppedValues = 0;
};

// Reads a list of source records, "<Vector<ObjectRef>" followed by
// "<SourceInfo ...>" elements. Nothing else is built from what the network
// sends: any other type, or an element of another type, throws a
// ParsingException.
RCPtr<Vector<ObjectRef>> parseSourceList(const std::string &text);

}  // namespace NV

#endif
