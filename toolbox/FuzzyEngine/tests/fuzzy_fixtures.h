#ifndef NV_FUZZY_FIXTURES_H
#define NV_FUZZY_FIXTURES_H

// Text forms of small sets, rules and models, shared by the model tests and
// the documents the node tests run.

#include <string>
#include <utility>
#include <vector>

namespace NV::test {

// A triangle or a trapezoid: name and three or four corners.
struct Shape {
   std::string name;
   std::vector<float> points;
};

inline std::string shapeText(const Shape &s) {
   const bool trapezoid = s.points.size() == 4;
   std::string text = std::string("<") + (trapezoid ? "TrapezoidalFunction" : "TriangularFunction") + " <Name " +
                      s.name + " >";
   const char *keys[] = {"A", "B", "C", "D"};
   for (std::size_t i = 0; i < s.points.size(); i++) {
      std::string value = std::to_string(s.points[i]);
      text += std::string(" <") + keys[i] + " " + value + " >";
   }
   return text + " >";
}

inline std::string setText(const std::string &name, const std::vector<Shape> &shapes) {
   std::string text = "<FuzzySet <Name " + name + " >";
   for (const Shape &s : shapes) text += " <Function " + shapeText(s) + " >";
   return text + " >";
}

// A rule: antecedent pairs, then consequent pairs.
using Pairs = std::vector<std::pair<std::string, std::string>>;

inline std::string ruleText(const Pairs &ifPart, const Pairs &thenPart) {
   std::string text = "<FuzzyRule <Number -1 >";
   for (const auto &[variable, value] : ifPart) text += " <Antecedant " + variable + " " + value + " >";
   for (const auto &[variable, value] : thenPart) text += " <Consequent " + variable + " " + value + " >";
   return text + " >";
}

inline std::string listText(const std::vector<std::string> &items) {
   std::string text = "<Vector<ObjectRef>";
   for (const std::string &item : items) text += " " + item;
   return text + " >";
}

// The parts of a model: input sets, output sets, rules (text forms).
struct ModelParts {
   std::vector<std::string> inputSets, outputSets, rules;
};

inline std::string modelText(const std::string &type, const ModelParts &m) {
   std::string text = "<" + type;
   for (const std::string &s : m.inputSets) text += " <InputSet " + s + " >";
   for (const std::string &s : m.outputSets) text += " <OutputSet " + s + " >";
   for (const std::string &r : m.rules) text += " <Rule " + r + " >";
   return text + " >";
}

// One input TEMP (COLD, HOT), one output FAN (SLOW, FAST): COLD gives SLOW,
// HOT gives FAST.
inline ModelParts tempFan() {
   return {{setText("TEMP", {{"COLD", {0, 10, 20}}, {"HOT", {10, 20, 30}}})},
           {setText("FAN", {{"SLOW", {0, 25, 50}}, {"FAST", {50, 75, 100}}})},
           {ruleText({{"TEMP", "COLD"}}, {{"FAN", "SLOW"}}), ruleText({{"TEMP", "HOT"}}, {{"FAN", "FAST"}})}};
}

// Two inputs of three terms each and nine rules onto five output terms that
// do not overlap; every input in [0, 10] fires some rule.
inline std::vector<Shape> serviceTerms() {
   return {{"LOW", {-1, 0, 2, 5}}, {"MID", {2, 5, 8}}, {"HIGH", {5, 8, 10, 11}}};
}

// Rule k of the service-tip model: service term k / 3 and food term k % 3
// give the tip term of their sum.
inline Pairs serviceTipRule(int k, bool consequent) {
   const char *names[] = {"LOW", "MID", "HIGH"};
   const char *tips[] = {"T0", "T1", "T2", "T3", "T4"};
   if (consequent) return {{"TIP", tips[k / 3 + k % 3]}};
   return {{"SERVICE", names[k / 3]}, {"FOOD", names[k % 3]}};
}

inline ModelParts serviceTip(const std::vector<Shape> &tipTerms) {
   ModelParts m{{setText("SERVICE", serviceTerms()), setText("FOOD", serviceTerms())}, {setText("TIP", tipTerms)}, {}};
   for (int k = 0; k < 9; k++) m.rules.push_back(ruleText(serviceTipRule(k, false), serviceTipRule(k, true)));
   return m;
}

inline std::vector<Shape> separateTipTerms() {
   return {{"T0", {0, 5, 10}},
           {"T1", {15, 20, 25, 35}},
           {"T2", {40, 50, 60}},
           {"T3", {65, 75, 80, 85}},
           {"T4", {90, 95, 100}}};
}

inline std::vector<Shape> overlappingTipTerms() {
   return {{"T0", {0, 0, 25}}, {"T1", {0, 25, 50}}, {"T2", {25, 50, 75}}, {"T3", {50, 75, 100}}, {"T4", {75, 100, 100}}};
}

}  // namespace NV::test

#endif
