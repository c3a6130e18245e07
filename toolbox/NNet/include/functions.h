#ifndef NV_NNET_FUNCTIONS_H
#define NV_NNET_FUNCTIONS_H

#include <cmath>
#include <string>

namespace NV {

// The two sigmoids are read from tables of 2001 entries spanning -10 to 10 in
// steps of 0.01, filled once while the toolbox loads.
constexpr int activationTableSize = 2001;
extern float tansig_table[activationTableSize];
extern float sigmoid_table[activationTableSize];
void calc_tansig_table();
void calc_sigmoid_table();

// Linear interpolation in a table; inputs beyond +-9.9 give the value at
// +-9.9, and NaN stays NaN instead of indexing anywhere.
inline float tableLookup(const float *table, float x) {
   if (std::isnan(x)) return x;
   if (static_cast<double>(x) > 9.9)
      x = 9.9f;
   else if (static_cast<double>(x) < -9.9)
      x = -9.9f;
   float p = static_cast<float>(x * 100.0 + 1000.0);
   int i = static_cast<int>(p);
   float f = p - i;
   return (1 - f) * table[i] + table[i + 1] * f;
}

// A function maps weighted sums to outputs; a derivative maps outputs to
// derivatives. Source and destination may be the same array.
typedef void (*ActivationFunction)(float *in, float *out, int n);

inline void lin(float *in, float *out, int n) {
   for (int i = 0; i < n; i++) out[i] = in[i];
}
inline void sigmoid(float *in, float *out, int n) {
   for (int i = 0; i < n; i++) out[i] = tableLookup(sigmoid_table, in[i]);
}
inline void tansig(float *in, float *out, int n) {
   for (int i = 0; i < n; i++) out[i] = tableLookup(tansig_table, in[i]);
}
inline void deriv_lin(float *, float *out, int n) {
   for (int i = 0; i < n; i++) out[i] = 1;
}
inline void deriv_sigmoid(float *in, float *out, int n) {
   for (int i = 0; i < n; i++) out[i] = (1 - in[i]) * in[i];
}
inline void deriv_tansig(float *in, float *out, int n) {
   for (int i = 0; i < n; i++) out[i] = 1 - in[i] * in[i];
}

struct Activation {
   ActivationFunction func;
   ActivationFunction deriv;
};

// The pair for "lin", "sigmoid" or "tansig"; null functions for any other name.
Activation activationNamed(const std::string &name);

}  // namespace NV

#endif
