#ifndef NV_FUZZY_SHAPES_H
#define NV_FUZZY_SHAPES_H

// The maths of the membership functions and of min/max inference, as plain
// functions over their points and degrees. Everything is single precision, as
// the stored models were made with it.

#include <cstddef>

namespace NV::fuzzy {

// Degree of x on the trapezoid a <= b <= c <= d: half-open pieces, so that a
// piece whose ends coincide is skipped. NaN gives 0.
float trapezoidDegree(float a, float b, float c, float d, float x);
// Degree of x on the triangle a <= b <= c: closed pieces; the peak b gives 1
// even when it coincides with a corner.
float triangleDegree(float a, float b, float c, float x);

// Area under the shape scaled to height h.
float trapezoidArea(float a, float b, float c, float d, float h);
float triangleArea(float a, float b, float c, float h);

// Abscissa of the shape's centroid, whatever its height; a shape without
// width has its centroid at its only point.
float trapezoidCentroid(float a, float b, float c, float d);
float triangleCentroid(float a, float b, float c);

// The conjunction and disjunction of min/max inference over n >= 1 degrees.
float minimumOf(const float *values, std::size_t n);
float maximumOf(const float *values, std::size_t n);

// Adds one activated function to a running defuzzification: its area and its
// area-weighted centroid.
struct CentroidSum {
   float area = 0;
   float weighted = 0;
   void add(float functionArea, float centroid) {
      area += functionArea;
      weighted += functionArea * centroid;
   }
   // The area-weighted mean of the centroids; the undivided sum (0 when
   // every area is 0) when the areas add up to nothing.
   float value() const { return area != 0 ? weighted / area : weighted; }
};

}  // namespace NV::fuzzy

#endif
