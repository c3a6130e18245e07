/*
 * Checks the grid of points that SphereQuant makes by repeatedly splitting an icosahedron's
 * triangles. Small grids are built here to pin point order, sizes and neighbours, while the later
 * tests use the shared object sphere. Calling a grid with a point gives the index of a grid point
 * close to it, and searchTriangle gives the leaf triangle in which that point is a corner.
 * Neighbour lists have six slots, with -1 for an empty one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "SphereQuant.h"
#include "nvtest.h"

namespace NV {
namespace {

// A tolerance of 0 demands exactly equal coordinates.
void expectPoint(const Point &p, float x, float y, float z, double tolerance = 1e-6) {
   EXPECT_NEAR(p.x, x, tolerance);
   EXPECT_NEAR(p.y, y, tolerance);
   EXPECT_NEAR(p.z, z, tolerance);
}

TEST(SphereQuant, IcosahedronPointsComeInFirstUseOrder) {
   std::unique_ptr<SphereQuant> q;
   // The constructor reports its point and leaf counts on standard error, so it runs inside the
   // capture.
   const std::string said = test::capturedStderr([&] { q = std::make_unique<SphereQuant>(0); });
   EXPECT_EQ(said, "sphere: 12 20\n");
   ASSERT_EQ(q->points.size(), 12u);
   // V0, V1..V5, then V9, V10, V6, V7, V8 and V11.
   const float r = 0.8944271802902222f;
   // Corner i of a ring lies i * 72 degrees round from the y axis, and sign -1 gives the opposite
   // point of the sphere. The angle is worked out in double and rounded to float last, since the
   // comparison below is exact.
   const auto ring = [&](int i, float sign) {
      const double t = i * 2.0 * M_PI / 5.0;
      return Point{sign * static_cast<float>(0.8944271802902222 * std::sin(t)),
                   sign * static_cast<float>(0.8944271802902222 * std::cos(t)), sign * 0.4472136f};
   };
   const Point expected[] = {{0, 0, 1},      ring(0, 1),  ring(1, 1),  ring(2, 1),  ring(3, 1),  ring(4, 1),
                             ring(3, -1),    ring(4, -1), ring(0, -1), ring(1, -1), ring(2, -1), {0, 0, -1}};
   for (int i = 0; i < 12; i++) {
      SCOPED_TRACE(i);
      expectPoint(q->points[i], expected[i].x, expected[i].y, expected[i].z, 0.0);
   }
   EXPECT_FLOAT_EQ(q->points[1].y, r);
   for (int i = 0; i < 12; i++) EXPECT_EQ((*q)(q->points[i]), i);
   // Every vertex of an icosahedron has five neighbours.
   for (const Int6 &n : q->neighbors) {
      EXPECT_EQ(std::count(n.begin(), n.end(), -1), 1);
      EXPECT_EQ(n[5], -1);
   }
}

// Each level splits every triangle into four, so 20 leaves become 80 and then 320. A closed
// triangle mesh has leaves / 2 + 2 points: 80 / 2 + 2 = 42.
TEST(SphereQuant, GridSizesGrowFourfold) {
   const struct {
      int levels;
      std::size_t points, leaves;
   } cases[] = {{1, 42, 80}, {2, 162, 320}};
   for (const auto &c : cases) {
      SCOPED_TRACE(c.levels);
      std::unique_ptr<SphereQuant> q;
      const std::string said = test::capturedStderr([&] { q = std::make_unique<SphereQuant>(c.levels); });
      EXPECT_EQ(q->points.size(), c.points);
      EXPECT_EQ(q->leaves.size(), c.leaves);
      EXPECT_EQ(said, "sphere: " + std::to_string(c.points) + " " + std::to_string(c.leaves) + "\n");
   }
   EXPECT_THROW(SphereQuant(-1), std::invalid_argument);
}

TEST(SphereQuant, ToolboxGridHasItsKnownPoints) {
   // 5120 leaves are 20 * 4^4, four levels of splitting, and 5120 / 2 + 2 = 2562. The indices
   // below rely on this size, so a mismatch ends the test.
   ASSERT_EQ(sphere.points.size(), 2562u);
   EXPECT_EQ(sphere.leaves.size(), 5120u);
   expectPoint(sphere.points[0], 0.334140f, 0.459904f, 0.822702f);
   expectPoint(sphere.points[80], 0, 0, 1, 0.0);
   expectPoint(sphere.points[2040], 0, 0, -1, 0.0);
   EXPECT_EQ(sphere.leaves[0]->vertexIndex[0], 0);
   for (const Point &p : sphere.points) EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 1.0, 1e-5);
}

TEST(SphereQuant, EveryPointHasSixNeighboursButTheTwelveVertices) {
   int five = 0;
   for (std::size_t i = 0; i < sphere.neighbors.size(); i++) {
      const Int6 &n = sphere.neighbors[i];
      const auto empty = std::count(n.begin(), n.end(), -1);
      // A point with five neighbours must leave its last slot empty, not one in the middle.
      if (empty == 1 && n[5] == -1)
         five++;
      else
         EXPECT_EQ(empty, 0) << i;
      for (int j : n)
         if (j >= 0) {
            const Int6 &back = sphere.neighbors[j];
            // Neighbourhood is mutual: if j is listed for i, then i must be listed for j.
            EXPECT_NE(std::find(back.begin(), back.end(), static_cast<int>(i)), back.end()) << i << " " << j;
         }
   }
   // Splitting adds only points with six neighbours, so just the original corners keep five.
   EXPECT_EQ(five, 12);
}

TEST(SphereQuant, LookupFindsTheNearestGridPoint) {
   // ASSERT stops at the first wrong index instead of reporting up to 2562 of them.
   for (std::size_t i = 0; i < sphere.points.size(); i++) ASSERT_EQ(sphere(sphere.points[i]), static_cast<int>(i));
   EXPECT_EQ(sphere(Point{0, 0, 1}), 80);
   // Off the grid: the answer is a grid point nearest, or nearly so, to p.
   const Point p{0.3f, -0.5f, 0.8124038f};
   const int found = sphere(p);
   float best = 2.0f;
   for (const Point &q : sphere.points) best = std::min(best, sphereDistance(p, q));
   // The small allowance is needed because the lookup may settle on a corner slightly farther away
   // than the true nearest point.
   EXPECT_LE(sphereDistance(p, sphere.points[found]), best + 1e-3f);
   const Triangle &leaf = sphere.searchTriangle(p);
   EXPECT_TRUE(leaf.leaf);
   EXPECT_NE(std::find(leaf.vertexIndex.begin(), leaf.vertexIndex.end(), found), leaf.vertexIndex.end());
}

}  // namespace
}  // namespace NV
