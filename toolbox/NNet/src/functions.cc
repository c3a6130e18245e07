/*
 * Samples the exact sigmoid and tansig functions into lookup tables, and maps an activation name
 * to its function and derivative.
 */
#include "functions.h"

namespace NV {

float tansig_table[activationTableSize];
float sigmoid_table[activationTableSize];

namespace {

template <class F>
void fillTable(float *table, F f) {
   for (int i = 0; i < activationTableSize; i++) {
      // Index 1050 holds the value at 0.5, so a lookup finds x at x * 100 + 1000.
      float x = static_cast<float>(i * 0.01 - 10.0);
      table[i] = static_cast<float>(f(x));
   }
}

}  // namespace

void calc_tansig_table() {
   fillTable(tansig_table, [](float x) { return 2.0 / (std::exp(static_cast<double>(-2 * x)) + 1.0) - 1.0; });
}

void calc_sigmoid_table() {
   fillTable(sigmoid_table, [](float x) { return 1.0 / (std::exp(static_cast<double>(-x)) + 1.0); });
}

Activation activationNamed(const std::string &name) {
   if (name == "lin") return {lin, deriv_lin};
   if (name == "sigmoid") return {sigmoid, deriv_sigmoid};
   if (name == "tansig") return {tansig, deriv_tansig};
   // An unknown name gives a null pair, which the caller has to test for.
   return {nullptr, nullptr};
}

}  // namespace NV
