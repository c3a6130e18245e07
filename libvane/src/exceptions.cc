#include "BaseException.h"

namespace NV {

void NodeException::print(std::ostream &out) {
   out << file << " line " << line << ": " << message << std::endl;
}

void NodeException::freeze() { frozen = true; }

NodeException::~NodeException() = default;

}  // namespace NV
