#include "TrapezoidalFunction.h"

#include "fuzzy_shapes.h"

namespace NV {

TrapezoidalFunction::TrapezoidalFunction(std::string nodeName, const ParameterSet &params)
    : FuzzyFunction(std::move(nodeName), params) {
   readParameters(params, {{"A", &a}, {"B", &b}, {"C", &c}, {"D", &d}});
}

TrapezoidalFunction::TrapezoidalFunction(std::string functionName, float _a, float _b, float _c, float _d)
    : FuzzyFunction(std::move(functionName)), a(_a), b(_b), c(_c), d(_d) {}

float TrapezoidalFunction::evaluate(float x) const { return fuzzy::trapezoidDegree(a, b, c, d, x); }
float TrapezoidalFunction::get_area() const { return fuzzy::trapezoidArea(a, b, c, d, height()); }
float TrapezoidalFunction::get_center_of_gravity() const { return fuzzy::trapezoidCentroid(a, b, c, d); }

Vector<float> TrapezoidalFunction::get_bounds() const {
   Vector<float> bounds;
   bounds.assign({a, b, c, d});
   return bounds;
}

void TrapezoidalFunction::printOn(std::ostream &out) const {
   float p[] = {a, b, c, d};
   printShape(out, "TrapezoidalFunction", {{"A", &p[0]}, {"B", &p[1]}, {"C", &p[2]}, {"D", &p[3]}});
}

void TrapezoidalFunction::readFrom(std::istream &in) {
   readShape(in, "TrapezoidalFunction", {{"A", &a}, {"B", &b}, {"C", &c}, {"D", &d}});
}

ObjectRef TrapezoidalFunction::clone() {
   auto *copy = new TrapezoidalFunction(name, a, b, c, d);
   copy->inferenceValues = inferenceValues;
   return ObjectRef(copy);
}

static int dummy_initializer_forTrapezoidalFunction =
    Node::addFactory("TrapezoidalFunction", new NodeFactory<TrapezoidalFunction>("TrapezoidalFunction")) +
    Node::addXPM("TrapezoidalFunction", nullptr) +
    Object::addObjectType<TrapezoidalFunction>("TrapezoidalFunction",
                                               new ObjectFactory<TrapezoidalFunction>("TrapezoidalFunction"));

}  // namespace NV
