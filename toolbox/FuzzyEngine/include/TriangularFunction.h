#ifndef NV_TRIANGULAR_FUNCTION_H
#define NV_TRIANGULAR_FUNCTION_H

#include "FuzzyFunction.h"

namespace NV {

// Rises from 0 at A to a peak of 1 at B and falls to 0 at C.
class TriangularFunction : public FuzzyFunction {
   float a = 0, b = 0, c = 0;

 public:
   // Parameters "A", "B", "C" (float) and "NAME" (string), all required.
   TriangularFunction(std::string nodeName, const ParameterSet &params);
   TriangularFunction(std::string functionName, float a, float b, float c);
   TriangularFunction() = default;

   std::string get_type() const override { return "Triangular"; }
   float evaluate(float x) const override;
   float get_area() const override;
   float get_center_of_gravity() const override;
   float get_upper_bound() const override { return c; }
   float get_lower_bound() const override { return a; }
   Vector<float> get_bounds() const override;

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
   ObjectRef clone() override;
};

}  // namespace NV

#endif
