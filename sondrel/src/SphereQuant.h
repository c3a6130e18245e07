#ifndef NV_SPHERE_QUANT_H
#define NV_SPHERE_QUANT_H

// A near-uniform grid on the unit sphere: the faces of an icosahedron split
// into four again and again, every new vertex pushed out onto the sphere. The
// grid's points keep the order in which the splitting first meets them; the
// localisers use that order as their direction table.

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace NV {

struct Point {
   float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The neighbours of one grid point, -1 in the places left empty.
using Int6 = std::array<int, 6>;

class SphereQuant;

class Triangle {
 public:
   SphereQuant *owner;
   Point centre;  // the sum of the corners, normalised
   bool leaf = true;
   std::array<Point, 3> vertices;
   std::array<int, 3> vertexIndex{-1, -1, -1};
   std::array<Triangle *, 4> children{};

   Triangle(SphereQuant *owner, const Point &a, const Point &b, const Point &c);

   // Splits the triangle levels times, depth first.
   void split(int levels);
   // The leaf reached from here by stepping to the nearest child each time.
   const Triangle &search(const Point &p) const;
};

class SphereQuant {
   // Every triangle made, so that a quantiser frees what it built.
   std::vector<std::unique_ptr<Triangle>> storage;

   // While the grid is built, the points by cells of 1/1024 on each axis, so
   // that adding a point compares it with its neighbourhood only, not with
   // every point.
   std::unordered_map<std::uint64_t, std::vector<int>> cells;

   friend class Triangle;
   Triangle *make(const Point &a, const Point &b, const Point &c);

 public:
   std::array<Triangle *, 20> faces{};
   std::vector<Point> points;
   std::vector<Triangle *> leaves;
   std::vector<Int6> neighbors;

   // 10 * 4^levels + 2 points and 20 * 4^levels leaves; levels from 0 to 6.
   explicit SphereQuant(int levels);
   SphereQuant(const SphereQuant &) = delete;
   SphereQuant &operator=(const SphereQuant &) = delete;

   // The index of the grid point nearest to direction p.
   int operator()(const Point &p) const;
   // The leaf reached by descending towards p.
   const Triangle &searchTriangle(const Point &p) const;
   // The index of p among the points, appending it when it is new.
   int addPoint(const Point &p);
   void addNeighbor(int a, int b);
};

// Nearness of a unit vector v to p: 1 - p.v in single precision.
float sphereDistance(const Point &p, const Point &v);

// The toolbox's grid of four levels (2562 points), built when the library
// loads and only read afterwards.
extern const SphereQuant sphere;

}  // namespace NV

#endif
