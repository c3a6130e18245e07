/*
 * Carries an error's message, source position and node; the node's name is copied at construction,
 * so print can still give it after freeze has dropped the pointer.
 */
#include "BaseException.h"
#include "Node.h"

namespace NV {

NodeException::NodeException(Node *_node, std::string _message, const char *_file, int _line)
    : message(std::move(_message)), node(_node), file(_file ? _file : ""), line(_line), frozen(false),
      nodeName(_node ? _node->getName() : "") {}

void NodeException::print(std::ostream &out) {
   out << file << " line " << line << ": ";
   if (!nodeName.empty()) out << "Node " << nodeName << ": ";
   out << message << std::endl;
}

void NodeException::freeze() {
   node = nullptr;
   frozen = true;
}

NodeException::~NodeException() = default;

}  // namespace NV
