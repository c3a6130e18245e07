#ifndef NV_EDITOR_GEOMETRY_H
#define NV_EDITOR_GEOMETRY_H

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

namespace NV {

// Where the children of a node item go, in node coordinates. A terminal entry
// without an item (nullopt width) keeps its row count but gets no place.
struct NodeLayout {
   std::vector<QPointF> inputs;   // one per input entry that has an item
   std::vector<QPointF> outputs;  // one per output entry that has an item
   QPointF icon;
   QPointF label;
};

// Inputs stand left of the icon, outputs right of it, each column 15 apart
// and centred on half the label's height; the label goes under the tallest
// of icon and columns, centred over the whole width.
NodeLayout layoutNode(QSizeF label, QSizeF icon, const std::vector<std::optional<double>> &inputWidths,
                      const std::vector<std::optional<double>> &outputWidths);

// The arrow head at the end p2 of a link from p1: the tip, then the two
// corners size away, 30 degrees either side of the line. A link of length 0
// has no direction, hence no arrow (an empty polygon).
QPolygonF linkArrowHead(QPointF p1, QPointF p2, double size);

// The area a link from p1 to p2 may paint, pen and arrow included.
QRectF linkBounds(QPointF p1, QPointF p2, double penWidth, double arrowSize);

// The first n from first up for which taken(base + "_" + n) is false.
template <class Taken>
int firstFreeSuffix(const QString &base, int first, Taken taken) {
   int n = first;
   while (taken(base + "_" + QString::number(n))) ++n;
   return n;
}

}  // namespace NV

#endif
