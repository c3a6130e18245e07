#ifndef NV_NODE_FACTORY_H
#define NV_NODE_FACTORY_H

#include <string>

namespace NV {

class Node;
class ParameterSet;

// Made once per node type when a toolbox loads; the engine keeps it and
// builds every node of that type through it.
class _NodeFactory {
   std::string name;

 public:
   explicit _NodeFactory(std::string _name) : name(std::move(_name)) {}
   virtual const std::string &getName() { return name; }
   virtual Node *Create(const std::string &name, const ParameterSet &parameters) = 0;
   virtual ~_NodeFactory() = default;
};

template <class T>
class NodeFactory : public _NodeFactory {
 public:
   explicit NodeFactory(std::string _name) : _NodeFactory(std::move(_name)) {}
   Node *Create(const std::string &name, const ParameterSet &parameters) override {
      return new T(name, parameters);
   }
};

}  // namespace NV

#endif
