/*
 * Wraps a fuzzylite engine as a function from a service and a food value to a tip, to be compared
 * with this toolbox's own model. Terms and rules come from the shared fixtures, so both sides can
 * be built from the same shapes. The constructor registers the variables first and the rules last;
 * each call then sets both inputs, processes the engine and reads the tip.
 */
#ifndef NV_FUZZYLITE_REFERENCE_H
#define NV_FUZZYLITE_REFERENCE_H

// The service-tip model in Debian's fuzzylite, an independent fuzzy-logic
// library: Minimum conjunction, AlgebraicProduct implication, Maximum
// aggregation and a Centroid over the aggregated shape.

#include <fl/Headers.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fuzzy_fixtures.h"

namespace NV::test {

inline fl::Term *flTerm(const Shape &s) {
   const std::vector<float> &p = s.points;
   if (p.size() == 4) return new fl::Trapezoid(s.name, p[0], p[1], p[2], p[3]);
   return new fl::Triangle(s.name, p[0], p[1], p[2]);
}

// Rule 5, for example, becomes "if SERVICE is MID and FOOD is HIGH then TIP is T3", since 5 / 3 =
// 1, 5 % 3 = 2 and 1 + 2 = 3.
inline std::string flRule(int k) {
   std::ostringstream text;
   for (bool consequent : {false, true}) {
      text << (consequent ? " then" : "if");
      const char *joint = " ";
      for (const auto &[variable, value] : serviceTipRule(k, consequent)) {
         text << joint << variable << " is " << value;
         joint = " and ";
      }
   }
   return text.str();
}

class FuzzyliteTip {
   fl::Engine engine;
   fl::InputVariable *service, *food;
   fl::OutputVariable *tip;

   fl::InputVariable *input(const std::string &name) {
      auto *v = new fl::InputVariable(name, -1, 11);
      for (const Shape &s : serviceTerms()) v->addTerm(flTerm(s));
      engine.addInputVariable(v);
      return v;
   }

 public:
   FuzzyliteTip(const std::vector<Shape> &tipTerms, int resolution) {
      service = input("SERVICE");
      food = input("FOOD");
      tip = new fl::OutputVariable("TIP", 0, 100);
      for (const Shape &s : tipTerms) tip->addTerm(flTerm(s));
      tip->setAggregation(new fl::Maximum);
      tip->setDefuzzifier(new fl::Centroid(resolution));
      // The tip when no rule fires; fuzzylite would otherwise give NaN.
      tip->setDefaultValue(0);
      engine.addOutputVariable(tip);
      auto *rules = new fl::RuleBlock;
      rules->setConjunction(new fl::Minimum);
      rules->setImplication(new fl::AlgebraicProduct);
      rules->setActivation(new fl::General);
      // Parsing looks up variables and terms by name in the engine, so all three variables must be
      // registered before this loop.
      for (int k = 0; k < 9; k++) rules->addRule(fl::Rule::parse(flRule(k), &engine));
      engine.addRuleBlock(rules);
   }

   double operator()(double s, double f) {
      service->setValue(s);
      food->setValue(f);
      engine.process();
      return tip->getValue();
   }
};

// A grid of n x m input pairs over [0, 10] x [0, 10], corners included.
inline std::vector<std::pair<float, float>> inputGrid(int n, int m) {
   // Both n and m must be at least 2, because the steps divide by n - 1 and m - 1.
   std::vector<std::pair<float, float>> grid;
   for (int i = 0; i < n; i++)
      for (int j = 0; j < m; j++) grid.emplace_back(10.0f * i / (n - 1), 10.0f * j / (m - 1));
   return grid;
}

}  // namespace NV::test

#endif
