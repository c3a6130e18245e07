#ifndef NV_TRAPEZOIDAL_FUNCTION_H
#define NV_TRAPEZOIDAL_FUNCTION_H

#include "FuzzyFunction.h"

namespace NV {

// Rises from 0 at A to 1 at B, stays at 1 to C, falls to 0 at D.
class TrapezoidalFunction : public FuzzyFunction {
   float a = 0, b = 0, c = 0, d = 0;

 public:
   // Parameters "A", "B", "C", "D" (float) and "NAME" (string), all required.
   TrapezoidalFunction(std::string nodeName, const ParameterSet &params);
   TrapezoidalFunction(std::string functionName, float a, float b, float c, float d);
   TrapezoidalFunction() = default;

   std::string get_type() const override { return "Trapezoidal"; }
   float evaluate(float x) const override;
   float get_area() const override;
   float get_center_of_gravity() const override;
   float get_upper_bound() const override { return d; }
   float get_lower_bound() const override { return a; }
   Vector<float> get_bounds() const override;

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
   ObjectRef clone() override;
};

}  // namespace NV

#endif
