/*
 * Computes degrees, areas and centroids of triangles and trapezoids from their corners, plus the
 * minimum and maximum of a list. The functions keep no state and expect the corners in ascending
 * order; corners may coincide.
 */
#include "fuzzy_shapes.h"

namespace NV::fuzzy {

// Half-open ranges keep vertical edges from dividing by zero: with a = b = 0 and x = 0 the first
// range is empty and the second gives 1. At x = d the degree is 0.
float trapezoidDegree(float a, float b, float c, float d, float x) {
   if (a <= x && x < b) return (x - a) / (b - a);
   if (b <= x && x < c) return 1;
   if (c <= x && x < d) return (d - x) / (d - c);
   return 0;
}

float triangleDegree(float a, float b, float c, float x) {
   // Testing the peak first gives 1 there even when b equals a or c, where the slope formulas
   // would divide by zero.
   if (x == b) return 1;
   if (a <= x && x < b) return (x - a) / (b - a);
   if (b < x && x <= c) return (c - x) / (c - b);
   return 0;
}

float trapezoidArea(float a, float b, float c, float d, float h) {
   // Mean of the long and the short side times the height: corners 0, 1, 4, 6 at height 1 give (6
   // + 3) / 2 = 4.5.
   return ((d - a) + (c - b)) / 2 * h;
}

float triangleArea(float a, float b, float c, float h) {
   (void)b;
   return static_cast<float>(static_cast<double>(c - a) / 2.0 * h);
}

namespace {

// Pieces of a shape at height 1: each centroid weighted by twice its area.
float piecesCentroid(const float *centroids, const float *weights, int n, float onlyPoint) {
   float sum = 0, weight = 0;
   for (int i = 0; i < n; i++) {
      sum += centroids[i] * weights[i];
      weight += weights[i];
   }
   // The weight is 0 when all corners coincide, and that point is then the centroid.
   return weight != 0 ? sum / weight : onlyPoint;
}

}  // namespace

float trapezoidCentroid(float a, float b, float c, float d) {
   // Splits the shape into left triangle, rectangle and right triangle. Corners 0, 1, 4, 6 give
   // centroids 2/3, 5/2, 14/3 with weights 1, 6, 2, so 25 / 9.
   const float centroids[] = {(a + 2 * b) / 3, (b + c) / 2, (2 * c + d) / 3};
   const float weights[] = {b - a, 2 * (c - b), d - c};
   return piecesCentroid(centroids, weights, 3, a);
}

float triangleCentroid(float a, float b, float c) {
   const float centroids[] = {(a + 2 * b) / 3, (2 * b + c) / 3};
   const float weights[] = {b - a, c - b};
   return piecesCentroid(centroids, weights, 2, a);
}

// Needs at least one value, since the first is read before the loop; FuzzyModel rejects empty
// lists before calling.
float minimumOf(const float *values, std::size_t n) {
   float m = values[0];
   for (std::size_t i = 1; i < n; i++)
      if (values[i] < m) m = values[i];
   return m;
}

float maximumOf(const float *values, std::size_t n) {
   float m = values[0];
   for (std::size_t i = 1; i < n; i++)
      if (values[i] > m) m = values[i];
   return m;
}

}  // namespace NV::fuzzy
