/*
 * Gives the triangular and trapezoidal membership shapes two forms: nodes configured from
 * parameters, and named values built from corners or read from text. Both shapes pass lists of key
 * and pointer pairs to shared base helpers, which load, print and read the corners without knowing
 * how many there are. The geometry is left to the functions of the fuzzy namespace. The registered
 * object types let the generic reader build either shape from its tag, so the printed tag and the
 * registered name must stay equal.
 */
#include "FuzzyFunction.h"

#include "ObjectParser.h"
#include "TrapezoidalFunction.h"
#include "TriangularFunction.h"
#include "fuzzy_shapes.h"
#include "model_text.h"
#include "self_copy.h"

namespace NV {

FuzzyFunction::FuzzyFunction(std::string nodeName, const ParameterSet &params)
    : BufferedNode(std::move(nodeName), params) {
   functionID = addOutput("FUNCTION");
}

// A function made this way is a plain value: it registers no output here, and INVALID with an
// empty parameter set merely satisfies the node base.
FuzzyFunction::FuzzyFunction(std::string functionName)
    : BufferedNode("INVALID", ParameterSet()), name(std::move(functionName)) {}

void FuzzyFunction::calculate(int, int count, Buffer &out) {
   // The copy travels in a list because FuzzySet::calculate casts its FUNCTIONS input to a vector
   // of references, so one function node can be linked straight to a set.
   out[count] = selfCopyList(*this);
}

// Writes through the given pointers, so the derived constructor must call it from its body: the
// corner members do not exist yet while the base is being constructed.
void FuzzyFunction::readParameters(const ParameterSet &params, std::initializer_list<Point> points) {
   for (const auto &[key, value] : points) *value = dereference_cast<float>(params.get(key));
   name = object_cast<String>(params.get("NAME"));
}

void FuzzyFunction::printShape(std::ostream &out, const std::string &type, std::initializer_list<Point> points) const {
   out << "<" << type << " " << std::endl << "<Name " << name << " >" << std::endl;
   for (const auto &[key, value] : points) out << "<" << key << " " << *value << " >" << std::endl;
   out << " >" << std::endl;
}

// Matches items by key, not by position; a repeated key overwrites the earlier value, and a corner
// that the text omits keeps the value it had.
void FuzzyFunction::readShape(std::istream &in, const std::string &type, std::initializer_list<Point> points) {
   readItems(in, type, [&](const std::string &key) {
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

TrapezoidalFunction::TrapezoidalFunction(std::string nodeName, const ParameterSet &params)
    : FuzzyFunction(std::move(nodeName), params) {
   readParameters(params, {{"A", &a}, {"B", &b}, {"C", &c}, {"D", &d}});
}

TrapezoidalFunction::TrapezoidalFunction(std::string functionName, float _a, float _b, float _c, float _d)
    : FuzzyFunction(std::move(functionName)), a(_a), b(_b), c(_c), d(_d) {}

float TrapezoidalFunction::evaluate(float x) const { return fuzzy::trapezoidDegree(a, b, c, d, x); }
float TrapezoidalFunction::get_area() const { return fuzzy::trapezoidArea(a, b, c, d, height()); }
// Takes no height, unlike the area: scaling a shape vertically does not move its centroid along x.
float TrapezoidalFunction::get_center_of_gravity() const { return fuzzy::trapezoidCentroid(a, b, c, d); }

Vector<float> TrapezoidalFunction::get_bounds() const {
   Vector<float> bounds;
   bounds.assign({a, b, c, d});
   return bounds;
}

void TrapezoidalFunction::printOn(std::ostream &out) const {
   // The pair list needs pointers to writable floats, which a const method cannot take from its
   // own members, so it points at local copies.
   float p[] = {a, b, c, d};
   printShape(out, "TrapezoidalFunction", {{"A", &p[0]}, {"B", &p[1]}, {"C", &p[2]}, {"D", &p[3]}});
}

void TrapezoidalFunction::readFrom(std::istream &in) {
   readShape(in, "TrapezoidalFunction", {{"A", &a}, {"B", &b}, {"C", &c}, {"D", &d}});
}

ObjectRef TrapezoidalFunction::clone() {
   auto *copy = new TrapezoidalFunction(name, a, b, c, d);
   // Copied as well so that clones of an evaluated output set, such as those InferenceModel hands
   // out, keep their activations.
   copy->inferenceValues = inferenceValues;
   return ObjectRef(copy);
}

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

// The object types: the generic reader makes a default function and lets it
// read its text form.
static int dummy_object_types_forFuzzyFunctions =
    Object::addObjectType<TrapezoidalFunction>("TrapezoidalFunction",
                                               new ObjectFactory<TrapezoidalFunction>("TrapezoidalFunction")) +
    Object::addObjectType<TriangularFunction>("TriangularFunction",
                                              new ObjectFactory<TriangularFunction>("TriangularFunction"));

}  // namespace NV
