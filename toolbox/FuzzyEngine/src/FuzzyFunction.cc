/*
 * Shared half of the membership functions: a concrete shape passes pairs of a key and a pointer to
 * one of its own points, and such a list drives reading parameters, printing and parsing alike. As
 * a node, each frame carries a one-element list with a fresh clone.
 */
#include "FuzzyFunction.h"

#include "ObjectParser.h"
#include "self_copy.h"
#include "text_form.h"

namespace NV {

FuzzyFunction::FuzzyFunction(std::string nodeName, const ParameterSet &params)
    : BufferedNode(std::move(nodeName), params) {
   functionID = addOutput("FUNCTION");
}

FuzzyFunction::FuzzyFunction(std::string functionName)
    : BufferedNode("INVALID", ParameterSet()), name(std::move(functionName)) {}

void FuzzyFunction::calculate(int, int count, Buffer &out) {
   out[count] = selfCopyList(*this);
}

// Writes straight through the pointers, so a shape has to call this from its own constructor body:
// during the base constructor its members' initialisers have not run yet and would overwrite the
// values.
void FuzzyFunction::readParameters(const ParameterSet &params, std::initializer_list<Point> points) {
   for (const auto &[key, value] : points) *value = dereference_cast<float>(params.get(key));
   name = object_cast<String>(params.get("NAME"));
}

void FuzzyFunction::printShape(std::ostream &out, const std::string &type, std::initializer_list<Point> points) const {
   out << "<" << type << " " << std::endl << "<Name " << name << " >" << std::endl;
   for (const auto &[key, value] : points) out << "<" << key << " " << *value << " >" << std::endl;
   out << " >" << std::endl;
}

void FuzzyFunction::readShape(std::istream &in, const std::string &type, std::initializer_list<Point> points) {
   readFields(in, type, [&](const std::string &key) {
      if (key == "Name") {
         name = readWord(in);
         return true;
      }
      for (const auto &[pointKey, value] : points)
         if (key == pointKey) {
            readNumber(in, *value);
            return true;
         }
      return false;
   });
}

}  // namespace NV
