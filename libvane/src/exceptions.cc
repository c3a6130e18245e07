#include "BaseException.h"
#include "Node.h"

namespace NV {

void NodeException::print(std::ostream &out) {
   const std::string &who = node ? node->getName() : nodeName;
   out << file << " line " << line << ": ";
   if (!who.empty()) out << "Node " << who << ": ";
   out << message << std::endl;
}

void NodeException::freeze() {
   if (node) nodeName = node->getName();
   node = nullptr;
   frozen = true;
}

NodeException::~NodeException() = default;

}  // namespace NV
