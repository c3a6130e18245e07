#ifndef NV_FUZZY_SET_H
#define NV_FUZZY_SET_H

#include <iostream>
#include <string>

#include "BufferedNode.h"
#include "FuzzyFunction.h"
#include "Vector.h"

namespace NV {

// A linguistic variable and its membership functions. As a node it gathers
// the functions on "FUNCTIONS" and outputs a copy of itself on "SET" at every
// frame; as a value it sits in the models.
class FuzzySet : public BufferedNode {
   std::string name;
   Vector<ObjectRef> members;
   Vector<float> evaluations;
   int functionsID = -1;
   int setID = -1;

 public:
   // The most members a text form's Size may announce.
   static constexpr int maxSize = 1 << 16;

   // Parameter "NAME" (string), required.
   FuzzySet(std::string nodeName, const ParameterSet &params);
   explicit FuzzySet(std::string setName = "INVALID");
   explicit FuzzySet(std::istream &in);

   const std::string &get_name() const { return name; }
   Vector<ObjectRef> &get_member_functions() { return members; }
   int get_function_count() const { return static_cast<int>(members.size()); }
   // The first member called functionName; throws when there is none.
   FuzzyFunction *find_function_by_name(const std::string &functionName);
   int find_function_by_index(const std::string &functionName);
   // The degree of x on the member called functionName, also kept in the
   // evaluations at the member's place.
   float get_membership_evaluation(const std::string &functionName, float x);
   // Every member's degree of x, in member order.
   Vector<float> &get_all_membership_evaluation(float x);
   void add_triangular_function(const std::string &functionName, float a, float b, float c);
   void add_trapezoidal_function(const std::string &functionName, float a, float b, float c, float d);
   // One line per whole step from the lowest lower bound to the highest upper
   // bound: the members' names, x, and their degrees of x.
   void print_functions(std::ostream &out);
   // Empties every member's inference values.
   void reset_inference_values();
   // The node reset: the inference values and the frames kept.
   void reset() override;

   void calculate(int output_id, int count, Buffer &out) override;
   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
   ObjectRef clone() override;
};

}  // namespace NV

#endif
