#ifndef NV_AUDIO_VIEW_H
#define NV_AUDIO_VIEW_H

#include <QColor>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QList>
#include <vector>

#include "source_buckets.h"

class QGraphicsLineItem;
class QGraphicsTextItem;
class QTimer;

namespace NV {

// A recognised text on the time line, framed by a rectangle that takes the
// colour of the source the recogniser listened to.
class RecogTextItem : public QGraphicsRectItem {
 public:
   RecogTextItem(const QString &text, QGraphicsItem *parent = nullptr);
   QGraphicsTextItem *textItem() const { return text; }

 private:
   QGraphicsTextItem *text;
};

// The source time line: every received source is a dot, time running right
// (10 pixels a second) and azimuth running down; a red line marks the
// selected time, and recognised texts sit below the sources.
class AudioView : public QGraphicsView {
   Q_OBJECT

 public:
   static constexpr double scale = 1e-5;  // pixels per microsecond
   static constexpr int rows = 19;
   static constexpr int rowHeight = 15;
   static constexpr int height = rows * rowHeight;
   static constexpr SourceTime lineSpacing = 10000000;
   static constexpr int recogniserBasePort = 7000;

   explicit AudioView(QWidget *parent = nullptr);

   // Files a received record; a null pointer files nothing, and a record
   // with a coordinate that is not finite is ignored (the first one is
   // reported).
   void addSource(SourceTime time, const SourceInfo *source);
   void addSource(SourceTime time, const AudioSource &source);
   void addRecog(SourceTime time, const QString &text, int recognizer);

   std::vector<AudioSource> getSourcesAtTime(SourceTime time) const { return buckets.at(time); }
   std::vector<AudioSource> getSourcesAtSelectedTime() const { return buckets.at(selected); }
   QColor getSourceColor(int id) const { return colors[sourceColorIndex(id)]; }
   void drawTimeLine(SourceTime relativeTime);
   SourceTime xToTime(unsigned long long x) const;

   SourceTime startTime() const { return start; }
   SourceTime selectedTime() const { return selected; }
   QGraphicsLineItem *selectionLine() const { return selection; }
   const QList<QGraphicsLineItem *> &rowLines() const { return rowItems; }

 public slots:
   SourceTime getCurrentTime() const { return currentSourceTime(); }
   void selectTime(SourceTime time);
   // Draws the next time line, keeping the axis ahead of the present.
   void advanceTimeLine();

 signals:
   void timeSelected(SourceTime time);

 protected:
   void mousePressEvent(QMouseEvent *event) override;
   void mouseMoveEvent(QMouseEvent *event) override;
   void wheelEvent(QWheelEvent *event) override;

 private:
   void selectAt(const QPoint &viewPosition);
   double xOf(SourceTime time) const;
   void ignoreNonFinite();

   SourceTime start;
   SourceTime selected;
   SourceTime cursor = 0;
   QList<QGraphicsLineItem *> rowItems;
   QGraphicsLineItem *selection;
   QColor colors[sourceColorCount];
   SourceBuckets buckets;
   QTimer *timer;
   bool reportedNonFinite = false;
};

}  // namespace NV

#endif
