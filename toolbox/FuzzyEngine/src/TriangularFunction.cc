#include "TriangularFunction.h"

#include "fuzzy_shapes.h"

namespace NV {

TriangularFunction::TriangularFunction(std::string nodeName, const ParameterSet &params)
    : FuzzyFunction(std::move(nodeName), params) {
   readParameters(params, {{"A", &a}, {"B", &b}, {"C", &c}});
}

TriangularFunction::TriangularFunction(std::string functionName, float _a, float _b, float _c)
    : FuzzyFunction(std::move(functionName)), a(_a), b(_b), c(_c) {}

float TriangularFunction::evaluate(float x) const { return fuzzy::triangleDegree(a, b, c, x); }
float TriangularFunction::get_area() const { return fuzzy::triangleArea(a, b, c, height()); }
float TriangularFunction::get_center_of_gravity() const { return fuzzy::triangleCentroid(a, b, c); }

Vector<float> TriangularFunction::get_bounds() const {
   Vector<float> bounds;
   bounds.assign({a, b, c});
   return bounds;
}

void TriangularFunction::printOn(std::ostream &out) const {
   float p[] = {a, b, c};
   printShape(out, "TriangularFunction", {{"A", &p[0]}, {"B", &p[1]}, {"C", &p[2]}});
}

void TriangularFunction::readFrom(std::istream &in) {
   readShape(in, "TriangularFunction", {{"A", &a}, {"B", &b}, {"C", &c}});
}

ObjectRef TriangularFunction::clone() {
   auto *copy = new TriangularFunction(name, a, b, c);
   copy->inferenceValues = inferenceValues;
   return ObjectRef(copy);
}

static int dummy_initializer_forTriangularFunction =
    Node::addFactory("TriangularFunction", new NodeFactory<TriangularFunction>("TriangularFunction")) +
    Node::addXPM("TriangularFunction", nullptr) +
    Object::addObjectType<TriangularFunction>("TriangularFunction",
                                              new ObjectFactory<TriangularFunction>("TriangularFunction"));

}  // namespace NV
