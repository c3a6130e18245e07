/*
 * Draws received sources, recognised texts and a movable selection on a time axis that a timer
 * keeps extending. The time taken at construction is the origin by which xOf and xToTime convert.
 * A source is checked for finite coordinates, filed in the buckets and given a dot, whose pointer
 * stays with the filed record so that forgetting the record also removes the dot. Left-button
 * input ends in selectTime, which signals the chosen time and moves the red line.
 */
#include "AudioView.h"

#include <QBrush>
#include <QFont>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QMouseEvent>
#include <QPen>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <iostream>

#include "SourceInfo.h"

namespace NV {

RecogTextItem::RecogTextItem(const QString &recognised, QGraphicsItem *parent)
    : QGraphicsRectItem(parent), text(new QGraphicsTextItem(recognised, this)) {
   setRect(text->boundingRect());
}

AudioView::AudioView(QWidget *parent) : QGraphicsView(parent) {
   setScene(new QGraphicsScene(this));
   start = currentSourceTime();
   selected = start;
   for (int i = 0; i < rows; i++) rowItems.append(scene()->addLine(0, rowHeight * i, 1024, rowHeight * i));
   selection = scene()->addLine(1, 0, 1, height, QPen(Qt::red));
   const QColor table[sourceColorCount] = {Qt::red,     Qt::green,  Qt::blue, Qt::cyan,  Qt::magenta,
                                           Qt::yellow,  Qt::gray,   Qt::red,  Qt::green, Qt::blue};
   std::copy(std::begin(table), std::end(table), colors);
   // The axis runs 150 s to 160 s ahead of the present.
   for (cursor = 0; cursor <= 15 * lineSpacing; cursor += lineSpacing) drawTimeLine(cursor);
   timer = new QTimer(this);
   connect(timer, &QTimer::timeout, this, &AudioView::advanceTimeLine);
   // 10000 ms equal one lineSpacing, so each tick adds one line and the lead over the present
   // holds.
   timer->start(10000);
}

void AudioView::advanceTimeLine() {
   drawTimeLine(cursor);
   cursor += lineSpacing;
}

// Times before the start lie left of the origin.
double AudioView::xOf(SourceTime time) const { return static_cast<double>(static_cast<long long>(time - start)) * scale; }

// At 1e-5 pixels per microsecond, x = 100 is 10,000,000 microseconds, or 10 s, after the start.
SourceTime AudioView::xToTime(unsigned long long x) const {
   return start + static_cast<SourceTime>(static_cast<double>(x) / scale);
}

void AudioView::drawTimeLine(SourceTime relativeTime) {
   const double x = static_cast<double>(relativeTime) * scale;
   scene()->addLine(x, 0, x, height, QPen(Qt::black));
   QGraphicsTextItem *label =
       scene()->addText(QString::number(std::floor(static_cast<double>(relativeTime) / 1e6), 'g', 6));
   QFont font = label->font();
   font.setPointSize(12);
   font.setBold(true);
   label->setFont(font);
   label->setDefaultTextColor(Qt::red);
   label->setPos(x - label->boundingRect().width() / 2, height + 20);
   scene()->setSceneRect(scene()->itemsBoundingRect());
   if (relativeTime % (5 * lineSpacing) == 0) {
      for (int i = 0; i < rows; i++) {
         // With 19 rows the step is 360 / 18 = 20 degrees: row 0 reads -180, row 9 reads 0 and row
         // 18 reads 180.
         QGraphicsTextItem *angle = scene()->addText(QString::number(360.0 / (rows - 1) * i - 180, 'g', 6));
         QFont small = angle->font();
         small.setPointSize(8);
         angle->setFont(small);
         angle->setPos(x, rowHeight * i);
      }
   }
   for (QGraphicsLineItem *row : rowItems) {
      QLineF line = row->line();
      // Rows begin 1024 pixels long, so the time line at 110 s (x = 1100) is the first to stretch
      // them.
      if (line.length() < x) {
         line.setLength(x);
         row->setLine(line);
      }
   }
}

void AudioView::addSource(SourceTime time, const SourceInfo *source) {
   if (!source) return;
   if (!hasFiniteCoordinates(*source)) return ignoreNonFinite();
   addSource(time, audioSourceFrom(*source));
}

void AudioView::ignoreNonFinite() {
   // A runner that sends such records sends many: one line says it.
   if (reportedNonFinite) return;
   reportedNonFinite = true;
   std::cerr << "AudioViewer: sources with a coordinate that is not a finite number are ignored" << std::endl;
}

void AudioView::addSource(SourceTime time, const AudioSource &source) {
   if (!hasFiniteCoordinates(source)) return ignoreNonFinite();
   std::vector<AudioSource> forgotten;
   // The forgotten dots are deleted before the null test, so they go even if the new source is not
   // filed.
   AudioSource *filed = buckets.add(time, source, &forgotten);
   // Deleting a dot takes it off the scene.
   for (const AudioSource &old : forgotten) delete old.item;
   if (!filed) return;
   const double x = xOf(time) - 1;
   // Azimuth -180 maps to 0, and 0 to 180 * 285 / 360 = 142.5; the -1 centres the 2-pixel dot.
   const double y = (source.theta + 180.0) * (static_cast<double>(height) / 360.0) - 1;
   filed->item = scene()->addEllipse(x, y, 2, 2, QPen(getSourceColor(source.id)));
}

void AudioView::addRecog(SourceTime time, const QString &text, int recognizer) {
   auto *item = new RecogTextItem(recognisedText(text));
   // Texts start at y = (19 + 5) * 15 = 360 and move down in steps of 30 until clear of other
   // items.
   item->setPos(xOf(time), (rows + 5) * rowHeight);
   scene()->addItem(item);
   if (const AudioSource *source = buckets.latestOnPort(recogniserBasePort + recognizer))
      item->setBrush(QBrush(getSourceColor(source->id)));
   // Its own text always collides with it.
   while (scene()->collidingItems(item).size() > 1) item->moveBy(0, 30);
}

void AudioView::selectTime(SourceTime time) {
   // A time in the future is cut to the present, and the signal carries the cut value.
   selected = std::min(time, currentSourceTime());
   emit timeSelected(selected);
   const double x = static_cast<float>(static_cast<long long>(selected - start)) * scale;
   selection->setLine(x, 0, x, height);
   ensureVisible(selection, 50, 50);
}

void AudioView::selectAt(const QPoint &viewPosition) {
   // Left of the time origin is the start.
   const std::optional<SourceTime> x = truncated<SourceTime>(std::max(0.0, mapToScene(viewPosition).x()));
   // Without a converted value the selection stays as it was.
   if (x) selectTime(xToTime(*x));
}

void AudioView::mousePressEvent(QMouseEvent *event) {
   if (event->button() == Qt::LeftButton) {
      selectAt(event->position().toPoint());
      event->accept();
   }
}

void AudioView::mouseMoveEvent(QMouseEvent *event) {
   // buttons() holds every button that is down, so a drag with a second one pressed selects
   // nothing.
   if (event->buttons() == Qt::LeftButton) {
      selectAt(event->position().toPoint());
      event->accept();
   }
}

// Accepting the event without calling the base class keeps the wheel from scrolling the view.
void AudioView::wheelEvent(QWheelEvent *event) { event->accept(); }

}  // namespace NV
