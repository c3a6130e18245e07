#ifndef NV_FUZZY_FUNCTION_H
#define NV_FUZZY_FUNCTION_H

#include <initializer_list>
#include <string>
#include <utility>

#include "BufferedNode.h"
#include "Vector.h"

namespace NV {

// A membership function: a node that outputs a copy of itself on
// "FUNCTION" at every frame, and a value that fuzzy sets hold. During an
// evaluation the model records on it the strengths of the rules that name it
// (its inference values); a single value is the height its area is taken at.
class FuzzyFunction : public BufferedNode {
 protected:
   std::string name;
   Vector<float> inferenceValues;
   int functionID = -1;

   // A point of a shape by its key in parameters and text forms.
   using Point = std::pair<const char *, float *>;
   // Reads the points from the node's parameters, then "NAME".
   void readParameters(const ParameterSet &params, std::initializer_list<Point> points);
   // The text form: the type word, the name, then each point as an item.
   void printShape(std::ostream &out, const std::string &type, std::initializer_list<Point> points) const;
   // Reads the items of a text form after its type word.
   void readShape(std::istream &in, const std::string &type, std::initializer_list<Point> points);

 public:
   // As a node: declares "FUNCTION"; the kinds read their parameters.
   FuzzyFunction(std::string nodeName, const ParameterSet &params);
   // As a value, never connected: no terminal.
   explicit FuzzyFunction(std::string functionName = "");

   virtual std::string get_type() const = 0;
   virtual float evaluate(float x) const = 0;
   virtual float get_area() const = 0;
   virtual float get_center_of_gravity() const = 0;
   virtual float get_upper_bound() const = 0;
   virtual float get_lower_bound() const = 0;
   virtual Vector<float> get_bounds() const = 0;

   void calculate(int output_id, int count, Buffer &out) override;

   const std::string &get_name() const { return name; }
   Vector<float> &get_inference_values() { return inferenceValues; }
   void push_inference_value(float v) { inferenceValues.push_back(v); }
   void reset_inference_values() { inferenceValues.clear(); }
   // The single inference value, or 1 with none or several.
   float height() const { return inferenceValues.size() == 1 ? inferenceValues[0] : 1.0f; }
};

}  // namespace NV

#endif
