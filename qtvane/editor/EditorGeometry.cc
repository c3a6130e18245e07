/*
 * Computes node and link geometry purely from its arguments, keeping no state between calls. Node
 * layout measures the widest entry on each side first, because the x positions depend on it, then
 * places both columns, whose returned offsets decide how low the label goes.
 */
#include "EditorGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace NV {

namespace {

double widest(const std::vector<std::optional<double>> &widths) {
   double w = 0;
   for (const auto &width : widths)
      if (width) w = std::max(w, *width);
   return w;
}

// Places one column; answers the final row offset (15 per placed item).
double placeColumn(const std::vector<std::optional<double>> &widths, double labelHeight,
                   const auto &xOf, std::vector<QPointF> &into) {
   // Absent entries count here but take no row below: three entries with one absent and a label
   // height of 15 give a shift of 15, so the two items land at y -15 and 0, and 30 is returned.
   const double shift = (15.0 * static_cast<double>(widths.size()) - labelHeight) / 2;
   double y = 0;
   for (const auto &width : widths) {
      if (!width) continue;
      into.emplace_back(xOf(*width), y - shift);
      y += 15;
   }
   return y;
}

}  // namespace

NodeLayout layoutNode(QSizeF label, QSizeF icon, const std::vector<std::optional<double>> &inputWidths,
                      const std::vector<std::optional<double>> &outputWidths) {
   NodeLayout layout;
   const double wIn = widest(inputWidths);
   const double wOut = widest(outputWidths);
   const double width = wIn + icon.width() + wOut;
   const double yIn = placeColumn(
       inputWidths, label.height(), [&](double w) { return w - wIn; }, layout.inputs);
   const double yOut = placeColumn(
       outputWidths, label.height(), [&](double w) { return width - w; }, layout.outputs);
   layout.icon = QPointF(wIn, 0);
   layout.label = QPointF((width - label.width()) / 2, std::max({icon.height(), yIn, yOut}));
   return layout;
}

QPolygonF linkArrowHead(QPointF p1, QPointF p2, double size) {
   const double dx = p2.x() - p1.x();
   const double dy = p2.y() - p1.y();
   const double length = std::hypot(dx, dy);
   // Without this, the division below would be 0/0 and the corners NaN.
   if (length == 0) return {};
   constexpr double pi = std::numbers::pi;
   double angle = std::acos(dx / length);
   // acos covers only 0 to pi, so the sign of dy picks the half turn. From (0,0) to (10,0) the
   // angle becomes 2 pi, putting the corners at about (-0.87, 0.5) and (-0.87, -0.5) times size
   // from p2.
   if (dy >= 0) angle = 2 * pi - angle;
   const QPointF corner1 = p2 + QPointF(std::sin(angle - pi / 3) * size, std::cos(angle - pi / 3) * size);
   const QPointF corner2 =
       p2 + QPointF(std::sin(angle - pi + pi / 3) * size, std::cos(angle - pi + pi / 3) * size);
   return QPolygonF({p2, corner1, corner2});
}

QRectF linkBounds(QPointF p1, QPointF p2, double penWidth, double arrowSize) {
   const double extra = (penWidth + arrowSize) / 2;
   // A link running left or up gives a negative size; normalizing must come first, or the margins
   // would shrink the area.
   return QRectF(p1, QSizeF(p2.x() - p1.x(), p2.y() - p1.y())).normalized().adjusted(-extra, -extra, extra, extra);
}

}  // namespace NV
