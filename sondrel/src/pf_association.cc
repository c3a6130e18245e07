#include "pf_association.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace NV {

namespace {

// The hypotheses over the candidates that may take a filter, walked depth
// first; candidates left with only a false alarm or a new source do not
// interact with the others, and their marginals need no enumeration.
struct Walk {
   const std::vector<std::vector<float>> &factor;  // per candidate and choice
   const std::vector<std::vector<int>> &choices;   // the choices kept
   const std::vector<int> &order;                  // the contested candidates
   std::vector<std::vector<double>> &sums;
   std::vector<char> taken;
   std::vector<int> chosen;

   void from(std::size_t level, double weight) {
      if (level == order.size()) {
         for (std::size_t i = 0; i < order.size(); i++) sums[order[i]][chosen[i]] += weight;
         return;
      }
      const int j = order[level];
      for (int c : choices[j]) {
         const bool filter = c >= firstFilter;
         if (filter && taken[c]) continue;
         if (filter) taken[c] = 1;
         chosen[level] = c;
         from(level + 1, weight * factor[j][c]);
         if (filter) taken[c] = 0;
      }
   }
};

}  // namespace

std::vector<std::vector<float>> associate(std::span<const float> strength,
                                          const std::vector<std::vector<float>> &likelihood, std::size_t cap) {
   const std::size_t n = strength.size();
   const int m = static_cast<int>(likelihood.size());
   const int width = m + firstFilter;
   std::vector<std::vector<float>> factor(n, std::vector<float>(width));
   std::vector<std::vector<int>> choices(n);
   for (std::size_t j = 0; j < n; j++) {
      // A strength from outside the range (or none at all) would make
      // negative weights.
      const float p = std::isnan(strength[j]) ? 0.0f : std::clamp(strength[j], 0.0f, 1.0f);
      factor[j][falseAlarm] = (1.0f - p) * 0.004f;
      factor[j][newSource] = 9e-5f * p;
      for (int f = 0; f < m; f++) {
         const float l = likelihood[f][j];
         factor[j][firstFilter + f] = std::isfinite(l) && l > 0.0f ? p * l : 0.0f;
      }
      for (int c = firstFilter; c < width; c++)
         if (factor[j][c] > 0.0f) choices[j].push_back(c);
   }

   // Leave out the weakest filter choices until the hypotheses fit.
   const auto best = [&](std::size_t j) { return *std::max_element(factor[j].begin(), factor[j].end()); };
   const auto count = [&] {
      double hypotheses = 1.0;
      for (const std::vector<int> &c : choices)
         if (!c.empty()) hypotheses *= static_cast<double>(c.size() + firstFilter);
      return hypotheses;
   };
   while (count() > static_cast<double>(cap)) {
      std::size_t weakestRow = 0;
      std::size_t weakestAt = 0;
      float weakest = 2.0f;
      for (std::size_t j = 0; j < n; j++)
         for (std::size_t i = 0; i < choices[j].size(); i++) {
            const float relative = factor[j][choices[j][i]] / best(j);
            if (relative < weakest) {
               weakest = relative;
               weakestRow = j;
               weakestAt = i;
            }
         }
      choices[weakestRow].erase(choices[weakestRow].begin() + static_cast<std::ptrdiff_t>(weakestAt));
   }

   std::vector<int> order;
   for (std::size_t j = 0; j < n; j++)
      if (!choices[j].empty()) {
         choices[j].insert(choices[j].begin(), {falseAlarm, newSource});
         order.push_back(static_cast<int>(j));
      }
   std::vector<std::vector<double>> sums(n, std::vector<double>(width, 0.0));
   Walk walk{factor, choices, order, sums, std::vector<char>(width, 0), std::vector<int>(order.size())};
   walk.from(0, 1.0);
   for (std::size_t j = 0; j < n; j++)
      if (choices[j].empty()) {
         sums[j][falseAlarm] = factor[j][falseAlarm];
         sums[j][newSource] = factor[j][newSource];
      }

   std::vector<std::vector<float>> marginal(n, std::vector<float>(width, 0.0f));
   for (std::size_t j = 0; j < n; j++) {
      double total = std::accumulate(sums[j].begin(), sums[j].end(), 0.0);
      // Every weight of the row underflowed: fall back on the candidate's
      // own factors, which cannot all be zero.
      if (!(total > 0.0)) {
         for (int c = 0; c < width; c++) sums[j][c] = factor[j][c];
         total = std::accumulate(sums[j].begin(), sums[j].end(), 0.0);
      }
      for (int c = 0; c < width; c++) marginal[j][c] = static_cast<float>(sums[j][c] / total);
   }
   return marginal;
}

}  // namespace NV
