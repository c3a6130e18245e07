/*
 * Builds a grid of directions by splitting an icosahedron, then maps a direction to a grid point.
 * The constructor makes the twenty faces, splits them down to leaves, whose corners are numbered
 * through addPoint, and finally links the points joined by a leaf's edge. A lookup takes the
 * nearest face, descends through nearest children to a leaf, and picks that leaf's nearest corner.
 */
#include "SphereQuant.h"

#include <cmath>
#include <iostream>
#include <stdexcept>

namespace NV {

namespace {

// p must not be the zero vector, which would give NaN. The corners (0, 0, 1) and (0, 0.894, 0.447)
// add up to (0, 0.894, 1.447), of length 1.701, and give (0, 0.526, 0.851).
Point normalised(Point p) {
   const float squares = p.x * p.x + p.y * p.y + p.z * p.z;
   const float scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(squares)));
   return {p.x * scale, p.y * scale, p.z * scale};
}

Point sum(const Point &a, const Point &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// The first of the candidates nearest to p.
template <class Range, class Key>
auto nearest(const Point &p, const Range &candidates, Key key) {
   auto best = std::begin(candidates);
   float bestDistance = sphereDistance(p, key(*best));
   for (auto it = std::next(best); it != std::end(candidates); ++it) {
      const float d = sphereDistance(p, key(*it));
      if (d < bestDistance) {
         bestDistance = d;
         best = it;
      }
   }
   return best;
}

const Triangle &nearestChild(const Triangle &t, const Point &p) {
   return **nearest(p, t.children, [](const Triangle *c) { return c->centre; });
}

}  // namespace

// 0 for the same direction, 1 at a right angle, 2 for opposite ones. The length of p does not
// change which candidate is nearest, as it scales every product alike.
float sphereDistance(const Point &p, const Point &v) { return 1.0f - (p.x * v.x + p.y * v.y + p.z * v.z); }

Triangle::Triangle(SphereQuant *_owner, const Point &a, const Point &b, const Point &c)
    : owner(_owner), centre(normalised(sum(sum(a, b), c))), vertices{a, b, c} {}

void Triangle::split(int levels) {
   const auto [a, b, c] = vertices;
   if (levels == 0) {
      owner->leaves.push_back(this);
      for (int k = 0; k < 3; k++) vertexIndex[k] = owner->addPoint(vertices[k]);
      leaf = true;
      return;
   }
   leaf = false;
   const Point ab = normalised(sum(a, b)), ac = normalised(sum(a, c)), bc = normalised(sum(b, c));
   // The middle child comes first, then those at a, b and c. This order decides how points and
   // leaves are numbered and which child wins a tie, so changing it renumbers the grid.
   children = {owner->make(ab, ac, bc), owner->make(ab, ac, a), owner->make(ab, bc, b), owner->make(ac, bc, c)};
   for (Triangle *child : children) child->split(levels - 1);
}

const Triangle &Triangle::search(const Point &p) const {
   const Triangle *t = this;
   while (!t->leaf) t = &nearestChild(*t, p);
   return *t;
}

Triangle *SphereQuant::make(const Point &a, const Point &b, const Point &c) {
   // Growing storage moves only the owning pointers, not the triangles, so the plain pointers in
   // faces, leaves and children stay valid.
   storage.push_back(std::make_unique<Triangle>(this, a, b, c));
   return storage.back().get();
}

SphereQuant::SphereQuant(int levels) {
   // Beyond six levels the grid (40962 points) outgrows any use.
   if (levels < 0 || levels > 6) throw std::invalid_argument("SphereQuant: levels must be 0 to 6");
   std::array<Point, 12> v;
   v[0] = {0.0f, 0.0f, 1.0f};
   v[11] = {0.0f, 0.0f, -1.0f};
   // Two rings of five between the poles, corner i + 6 being opposite corner i + 1. Corner 1 is
   // (0, 0.894, 0.447), whose squares 0.8 and 0.2 add up to 1.
   for (int i = 0; i < 5; i++) {
      const double t = i * 2.0 * M_PI / 5.0;
      const Point p{static_cast<float>(0.8944271802902222 * std::sin(t)),
                    static_cast<float>(0.8944271802902222 * std::cos(t)), 0.4472136f};
      v[i + 1] = p;
      v[i + 6] = {-p.x, -p.y, -p.z};
   }
   static constexpr int corners[20][3] = {
       {0, 1, 2},  {0, 2, 3},  {0, 3, 4},   {0, 4, 5},   {0, 5, 1},   {9, 1, 2},  {10, 2, 3},
       {6, 3, 4},  {7, 4, 5},  {8, 5, 1},   {4, 6, 7},   {5, 7, 8},   {1, 8, 9},  {2, 9, 10},
       {3, 10, 6}, {11, 6, 7}, {11, 7, 8},  {11, 8, 9},  {11, 9, 10}, {11, 10, 6}};
   for (int f = 0; f < 20; f++) faces[f] = make(v[corners[f][0]], v[corners[f][1]], v[corners[f][2]]);
   for (Triangle *face : faces) face->split(levels);
   cells = {};  // only building the grid looks points up
   // The twelve icosahedron corners have five neighbours and keep one -1; the other points fill
   // all six places.
   neighbors.assign(points.size(), Int6{-1, -1, -1, -1, -1, -1});
   for (const Triangle *t : leaves) {
      const auto [ia, ib, ic] = t->vertexIndex;
      addNeighbor(ia, ib);
      addNeighbor(ia, ic);
      addNeighbor(ib, ic);
   }
   std::cerr << "sphere: " << points.size() << " " << leaves.size() << std::endl;
}

int SphereQuant::addPoint(const Point &p) {
   const auto same = [&p](const Point &q) {
      return std::fabs(q.x - p.x) <= 0.0001f && std::fabs(q.y - p.y) <= 0.0001f && std::fabs(q.z - p.z) <= 0.0001f;
   };
   // A point that close lies in p's cell or the next one on each axis; of
   // several, the first added is the one.
   const auto cellOf = [](float v) { return static_cast<std::int64_t>(std::floor(v * 1024.0f)) + 2048; };
   const std::int64_t cx = cellOf(p.x), cy = cellOf(p.y), cz = cellOf(p.z);
   const auto key = [](std::int64_t x, std::int64_t y, std::int64_t z) {
      // Coordinates from -1 to 1 fall in cells 1024 to 3072, so each fits in 12 bits even one cell
      // further out. For example, 0.4472 gives floor(457.9) + 2048 = 2505.
      return static_cast<std::uint64_t>((x << 24) | (y << 12) | z);
   };
   int found = -1;
   for (std::int64_t x = cx - 1; x <= cx + 1; ++x)
      for (std::int64_t y = cy - 1; y <= cy + 1; ++y)
         for (std::int64_t z = cz - 1; z <= cz + 1; ++z) {
            const auto cell = cells.find(key(x, y, z));
            if (cell == cells.end()) continue;
            for (int i : cell->second)
               if (same(points[static_cast<std::size_t>(i)]) && (found < 0 || i < found)) found = i;
         }
   if (found >= 0) return found;
   points.push_back(p);
   const int added = static_cast<int>(points.size() - 1);
   cells[key(cx, cy, cz)].push_back(added);
   return added;
}

// Each edge belongs to two leaves and so arrives twice; the second time it is found in both lists
// and changes nothing.
void SphereQuant::addNeighbor(int a, int b) {
   const auto enter = [](Int6 &list, int other) {
      for (int &slot : list) {
         if (slot == other) return;
         if (slot == -1) {
            slot = other;
            return;
         }
      }
   };
   enter(neighbors[a], b);
   enter(neighbors[b], a);
}

const Triangle &SphereQuant::searchTriangle(const Point &p) const {
   // On the four-level grid this takes 20 comparisons and then 4 at each level, 36 in all, where a
   // scan of the leaves would take 5120.
   const Triangle &face = **nearest(p, faces, [](const Triangle *t) { return t->centre; });
   if (face.leaf) return face;
   return nearestChild(face, p).search(p);
}

int SphereQuant::operator()(const Point &p) const {
   const Triangle &t = searchTriangle(p);
   const auto corner = nearest(p, t.vertices, [](const Point &v) { return v; });
   return t.vertexIndex[static_cast<std::size_t>(corner - t.vertices.begin())];
}

// Static initialisers in other source files must not use it, since their order relative to this
// one is not fixed.
const SphereQuant sphere(4);

}  // namespace NV
