/*
 * Groups the membership functions of one variable under a name and evaluates, tabulates, reads,
 * prints and copies them together. Functions keep the order in which they were added, and that
 * position links a function to its slot in the evaluation buffer. The buffer is sized separately
 * from the function list, so the evaluating methods adjust it before they write. Cloning goes down
 * to the functions, which gives each copy of a set its own inference values.
 */
#include "FuzzySet.h"

#include "ObjectParser.h"
#include "TrapezoidalFunction.h"
#include "TriangularFunction.h"
#include "model_text.h"
#include "self_copy.h"

namespace NV {

FuzzySet::FuzzySet(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
   name = object_cast<String>(parameters.get("NAME"));
   functionsID = addInput("FUNCTIONS");
   setID = addOutput("SET");
}

FuzzySet::FuzzySet(std::string setName) : BufferedNode("INVALID", ParameterSet()), name(std::move(setName)) {}

FuzzySet::FuzzySet(std::istream &in) : FuzzySet() { readFrom(in); }

// Returns the position of the first function with that name. A missing name throws instead of
// giving a marker value, so callers can use the result directly as an index.
int FuzzySet::find_function_by_index(const std::string &functionName) {
   for (std::size_t i = 0; i < members.size(); i++)
      if (object_cast<FuzzyFunction>(members[i]).get_name() == functionName) return static_cast<int>(i);
   throw new GeneralException("CANNOT GET MEMBERSHIP FUNCTION CALLED : " + functionName, __FILE__, __LINE__);
}

FuzzyFunction *FuzzySet::find_function_by_name(const std::string &functionName) {
   return &object_cast<FuzzyFunction>(members[find_function_by_index(functionName)]);
}

float FuzzySet::get_membership_evaluation(const std::string &functionName, float x) {
   const int at = find_function_by_index(functionName);
   // Some paths, such as calculate and clone, add functions without sizing this buffer, so it is
   // grown here before the write. It is never shrunk here, which keeps degrees stored earlier for
   // other functions.
   if (evaluations.size() < members.size()) evaluations.resize(members.size());
   return evaluations[at] = object_cast<FuzzyFunction>(members[at]).evaluate(x);
}

// Returns the set's own buffer, in function order; the next evaluation of either kind overwrites
// it.
Vector<float> &FuzzySet::get_all_membership_evaluation(float x) {
   evaluations.resize(members.size());
   for (std::size_t i = 0; i < members.size(); i++) evaluations[i] = object_cast<FuzzyFunction>(members[i]).evaluate(x);
   return evaluations;
}

void FuzzySet::add_triangular_function(const std::string &functionName, float a, float b, float c) {
   members.push_back(ObjectRef(new TriangularFunction(functionName, a, b, c)));
   evaluations.resize(members.size());
}

void FuzzySet::add_trapezoidal_function(const std::string &functionName, float a, float b, float c, float d) {
   members.push_back(ObjectRef(new TrapezoidalFunction(functionName, a, b, c, d)));
   evaluations.resize(members.size());
}

// Tabulates all functions over their joint range in steps of 1, from the smallest lower bound to
// the largest upper one. Bounds of 0 to 10 and 5 to 20 give 21 rows, x = 0 to 20.
void FuzzySet::print_functions(std::ostream &out) {
   if (members.empty()) return;
   float lo = object_cast<FuzzyFunction>(members[0]).get_lower_bound();
   float hi = object_cast<FuzzyFunction>(members[0]).get_upper_bound();
   for (const ObjectRef &member : members) {
      const FuzzyFunction &f = object_cast<FuzzyFunction>(member);
      if (f.get_lower_bound() < lo) lo = f.get_lower_bound();
      if (f.get_upper_bound() > hi) hi = f.get_upper_bound();
   }
   // Beyond 2^24 a step of 1 no longer moves x: the table stops there.
   for (float x = lo, next; x <= hi; x = next) {
      for (const ObjectRef &member : members) out << object_cast<FuzzyFunction>(member).get_name() << "\t";
      out << x << "\t";
      for (const ObjectRef &member : members) out << object_cast<FuzzyFunction>(member).evaluate(x) << "\t";
      out << std::endl;
      next = x + 1;
      if (next == x) break;
   }
}

void FuzzySet::reset_inference_values() {
   for (const ObjectRef &member : members) object_cast<FuzzyFunction>(member).reset_inference_values();
}

void FuzzySet::reset() {
   reset_inference_values();
   BufferedNode::reset();
}

// Drops the functions of the previous calculation before it adds new ones, or the set would grow
// with each frame. Cloning keeps the set's functions separate from the objects on the input.
void FuzzySet::calculate(int, int count, Buffer &out) {
   members.clear();
   ObjectRef input = getInput(functionsID, count);
   for (const ObjectRef &function : object_cast<Vector<ObjectRef>>(input)) members.push_back(function->clone());
   out[count] = selfCopyList(*this);
}

void FuzzySet::printOn(std::ostream &out) const {
   out << "<FuzzySet " << std::endl
       << "<Name " << name << " >" << std::endl
       << "<Size " << members.size() << " >" << std::endl;
   for (const ObjectRef &member : members) out << "<Function " << member << " >" << std::endl;
   out << " >" << std::endl;
}

void FuzzySet::readFrom(std::istream &in) {
   readItems(in, "FuzzySet", [&](const std::string &key) {
      if (key == "Name") {
         name = readWord(in);
      } else if (key == "Size") {
         // Size prepares the evaluation buffer; the function list itself grows with the Function
         // items. The range is checked before resizing because a negative int would convert to a
         // huge unsigned size.
         int size = 0;
         if (in >> size) {
            if (size < 0 || size > maxSize)
               throw new ParsingException("FuzzySet::readFrom : Size out of range: " + std::to_string(size));
            evaluations.resize(size);
         }
      } else if (key == "Function") {
         ObjectRef function;
         in >> function;
         members.push_back(function);
      } else {
         return false;
      }
      return true;
   });
}

ObjectRef FuzzySet::clone() {
   auto *copy = new FuzzySet(name);
   // Holds the copy from the start, so it is released if cloning one of the functions throws.
   ObjectRef held(copy);
   for (const ObjectRef &member : members) copy->members.push_back(member->clone());
   return held;
}

static int dummy_object_type_forFuzzySet =
    Object::addObjectType<FuzzySet>("FuzzySet", new ObjectFactory<FuzzySet>("FuzzySet"));

}  // namespace NV
