/*
 * Tests the way of a sound source from record to dot: audioSourceFrom turns a direction into
 * angles, SourceBuckets files the source under its ten-millisecond bucket, and AudioView draws
 * what was filed. A source the buckets refuse is not drawn, and one they forget loses its dot.
 * Times are in microseconds; on the scene ten pixels make a second, and 285 pixels span the 360
 * degrees of azimuth.
 */
#include <QGraphicsLineItem>
#include <QGraphicsTextItem>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

#include "viewer_fixture.h"

namespace NV {
namespace {

using namespace NV::test;

// Azimuth follows atan2(y, x) in degrees, and distance is the length of the vector: (3, 0, -0.5)
// gives the root of 9.25, about 3.0414. Elevation is not zero at z = 0 but about -16.7, and in
// these cases a higher z gives a lower angle.
TEST(SourceRecordView, DirectionBecomesAzimuthElevationAndDistance) {
   struct Case {
      float x, y, z;
      float theta, phi, distance;
   } cases[] = {
       {0, 1, 0, 90, -16.699244f, 1},          {1, 1, 0, 45, -16.699244f, 1.4142135f},
       {-1, 0, 0, 180, -16.699244f, 1},        {0, -1, 0, -90, -16.699244f, 1},
       {0, 0, 1, 0, -89.428775f, 1},           {3, 0, -0.5f, 0, 15.499321f, 3.0413813f},
       {0, 0, 2, 0, -89.713953f, 2},  // past the sphere: still a number
   };
   for (const Case &c : cases) {
      SourceInfo info = record(4, c.x, c.y, c.z, 0.75f);
      info.has_host = true, info.host = "tracker", info.port = 7002;
      const AudioSource s = audioSourceFrom(info);
      EXPECT_NEAR(s.theta, c.theta, 1e-4) << c.x << " " << c.y << " " << c.z;
      EXPECT_NEAR(s.phi, c.phi, 1e-4) << c.z;
      EXPECT_NEAR(s.distance, c.distance, 1e-5);
      EXPECT_EQ(s.id, 4);
      EXPECT_EQ(s.strength, 0.75f);
      EXPECT_EQ(s.host, "tracker");
      EXPECT_EQ(s.port, 7002);
      // The conversion draws nothing; the item is there once the view has filed and drawn the
      // source.
      EXPECT_EQ(s.item, nullptr);
   }
}

// In C++ the remainder of a negative number is negative, so it has to be wrapped before it can
// index the table: -7 becomes 3 and shares cyan with 3 and 13. INT_MIN is tried because its
// negation overflows an int; its remainder -8 becomes 2, a blue entry.
TEST(SourceRecordView, ColoursRepeatEveryTenIdsAndNegativeIdsStayInTheTable) {
   AudioView view;
   struct Case {
      int id;
      QColor color;
   } cases[] = {{0, Qt::red},  {7, Qt::red},     {3, Qt::cyan},     {13, Qt::cyan},  {6, Qt::gray},
                {9, Qt::blue}, {-1, Qt::blue},   {-7, Qt::cyan},    {-10, Qt::red},  {INT_MIN, Qt::blue}};
   for (const Case &c : cases) {
      EXPECT_GE(sourceColorIndex(c.id), 0);
      EXPECT_LT(sourceColorIndex(c.id), sourceColorCount);
      EXPECT_EQ(view.getSourceColor(c.id), c.color) << c.id;
   }
   // A record without an identifier is drawn like any other.
   view.addSource(view.startTime(), source(-1));
   EXPECT_EQ(dotCount(view), 1);
}

// Line ends have to go before the markers: in "RESULT\n:x" the marker is whole only after the line
// end is taken out. Markers match in capitals only, and the blank after one is kept.
TEST(SourceRecordView, RecognisedTextLosesLineEndsAndResultMarkers) {
   struct Case {
      const char *in, *out;
   } cases[] = {{"RESULT: one two\n", " one two"}, {"RESULT:RESULT:a\nb\n", "ab"}, {"result: kept", "result: kept"},
                {"RESULT\n:x", "x"}};
   for (const Case &c : cases) EXPECT_EQ(recognisedText(c.in), c.out) << c.in;
}

TEST(SourceBucketsTest, ASourceIsFiledOncePerTenMillisecondBucket) {
   SourceBuckets buckets;
   // The bucket starts at 5000000. The time t + 8000 is 5009234 and still in it, while t + 8766 is
   // 5010000, the start of the next one.
   const SourceTime t = 5 * second + 1234;
   ASSERT_NE(buckets.add(t, source(1)), nullptr);
   EXPECT_EQ(buckets.add(t + 8000, source(1)), nullptr);  // same bucket, same id
   EXPECT_NE(buckets.add(t + 8000, source(2)), nullptr);
   EXPECT_NE(buckets.add(t + 8766, source(1)), nullptr);  // the next bucket
   // A lookup compares with the start of a bucket, so it needs the start itself, t - 1234, to find
   // what was filed at t.
   const std::vector<AudioSource> first = buckets.at(t - 1234);
   ASSERT_EQ(first.size(), 2u);
   EXPECT_EQ(first[0].id, 1);
   EXPECT_EQ(first[1].id, 2);
}

TEST(SourceBucketsTest, LookupTakesTheFirstBucketAtOrAfterTheTime) {
   SourceBuckets buckets;
   EXPECT_TRUE(buckets.at(0).empty());
   // 20000 is the exact start of a bucket. A lookup at 20001 therefore passes it and finds the
   // source filed a minute later.
   buckets.add(20000, source(1));
   buckets.add(20000 + 60 * second, source(2));
   struct Case {
      SourceTime time;
      int id;  // -1: nothing
   } cases[] = {{0, 1},       {20000, 1},         {20001, 2},  // a source filed earlier in its bucket is passed
                {29999, 2},   {60 * second, 2},   {20000 + 60 * second, 2}, {20001 + 60 * second, -1}};
   for (const Case &c : cases) {
      const std::vector<AudioSource> found = buckets.at(c.time);
      if (c.id < 0) {
         EXPECT_TRUE(found.empty()) << c.time;
      } else {
         ASSERT_EQ(found.size(), 1u) << c.time;
         EXPECT_EQ(found[0].id, c.id) << c.time;
      }
   }
}

TEST(SourceBucketsTest, TheHistoryKeepsTheLastTenMinutesAndForgetsOlderBuckets) {
   SourceBuckets buckets;
   buckets.add(0, source(1));
   // A bucket exactly as old as the history is still kept; the next add, one span later, pushes
   // out the bucket at 0.
   buckets.add(SourceBuckets::history, source(2));  // just inside the history
   EXPECT_EQ(buckets.size(), 2u);
   std::vector<AudioSource> forgotten;
   // The forgotten sources are handed to the caller, who would otherwise not learn which ones
   // went.
   ASSERT_NE(buckets.add(SourceBuckets::history + SourceBuckets::span, source(3), &forgotten), nullptr);
   ASSERT_EQ(forgotten.size(), 1u);
   EXPECT_EQ(forgotten[0].id, 1);
   EXPECT_EQ(buckets.size(), 2u);
   // With the bucket at 0 gone, the same lookup moves on to the next one.
   EXPECT_EQ(buckets.at(0).front().id, 2);
   // Too old to be kept at all.
   EXPECT_EQ(buckets.add(0, source(4)), nullptr);
   EXPECT_EQ(buckets.size(), 2u);
}

// A runner that makes up ids without end: each bucket and the whole history
// stay bounded, the oldest bucket going first.
TEST(SourceBucketsTest, MadeUpIdsFillNeitherABucketNorTheHistory) {
   SourceBuckets bucket;
   for (std::size_t id = 0; id < SourceBuckets::maxPerBucket; ++id) ASSERT_NE(bucket.add(0, source(id)), nullptr);
   // The id -1 is not in the bucket yet, so the refusal comes from the full bucket and not from a
   // duplicate.
   EXPECT_EQ(bucket.add(0, source(-1)), nullptr);

   SourceBuckets buckets;
   SourceTime time = 0;
   int id = 0;
   for (std::size_t i = 0; i < SourceBuckets::maxSources; ++i) {
      // Time moves on by one span whenever a bucket is full, so the limit on the whole history is
      // reached without meeting the limit on a bucket.
      if (i % SourceBuckets::maxPerBucket == 0) time += SourceBuckets::span;
      ASSERT_NE(buckets.add(time, source(id++)), nullptr) << i;
   }
   EXPECT_EQ(buckets.size(), SourceBuckets::maxSources);
   std::vector<AudioSource> forgotten;
   // One source too many costs the whole oldest bucket, not a single source. That leaves
   // maxSources - maxPerBucket, plus the new one.
   ASSERT_NE(buckets.add(time + SourceBuckets::span, source(id++), &forgotten), nullptr);
   EXPECT_EQ(forgotten.size(), SourceBuckets::maxPerBucket);
   EXPECT_EQ(forgotten.front().id, 0);
   EXPECT_EQ(buckets.size(), SourceBuckets::maxSources - SourceBuckets::maxPerBucket + 1);
}

TEST(AudioViewTest, ForgottenSourcesLeaveTheTimeLine) {
   AudioView view;
   view.addSource(view.startTime(), source(1));
   // One second past the history, so that filing this source forgets the first one and its dot
   // must go with it.
   view.addSource(view.startTime() + SourceBuckets::history + second, source(2));
   EXPECT_EQ(dotCount(view), 1);
   EXPECT_EQ(view.getSourcesAtTime(view.startTime()).front().id, 2);
}

// Such records are ignored, with one message however many arrive; no dot is
// drawn at a place that is no number.
TEST(AudioViewTest, SourcesWithoutFiniteCoordinatesAreIgnoredAndReportedOnce) {
   AudioView view;
   const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
   const SourceInfo records[] = {record(1, nan, 1, 0), record(2, 1, inf, 0), record(3, 0, 1, -inf),
                                 record(4, inf, inf, inf)};
   // The view also takes sources that are already converted, so that path needs its own case with
   // a bad angle.
   AudioSource converted = source(5);
   converted.phi = nan;
   testing::internal::CaptureStderr();
   for (const SourceInfo &r : records) view.addSource(view.startTime(), &r);
   view.addSource(view.startTime(), converted);
   view.addSource(view.startTime(), source(6));
   const std::string messages = testing::internal::GetCapturedStderr();
   EXPECT_EQ(dotCount(view), 1);
   // The start time may lie inside a bucket; bucketOf gives the bucket's start, without which the
   // lookup would pass it.
   EXPECT_EQ(view.getSourcesAtTime(SourceBuckets::bucketOf(view.startTime())).size(), 1u);
   // Comparing the whole captured text shows that the message came once for five bad sources and
   // that nothing else was printed.
   EXPECT_EQ(messages, "AudioViewer: sources with a coordinate that is not a finite number are ignored\n");
}

// The fraction is cut off first and the rest must fit: 2147483647.9 becomes the largest int, while
// 2147483648.0 gives nothing. By the same rule -0.5 fits an unsigned type as 0. Converting a value
// that does not fit would be undefined behaviour in C++.
TEST(AudioViewTest, FloatsBecomeIntegersOnlyWhenTheyFit) {
   EXPECT_EQ(truncated<int>(-12.9), -12);
   EXPECT_EQ(truncated<int>(2147483647.9), 2147483647);
   EXPECT_EQ(truncated<int>(-2147483648.5), -2147483648);
   EXPECT_EQ(truncated<int>(2147483648.0), std::nullopt);
   EXPECT_EQ(truncated<int>(std::nan("")), std::nullopt);
   EXPECT_EQ(truncated<int>(-HUGE_VAL), std::nullopt);
   EXPECT_EQ(truncated<unsigned long long>(-1.0), std::nullopt);
   EXPECT_EQ(truncated<unsigned long long>(-0.5), 0u);
   EXPECT_EQ(truncated<unsigned long long>(18446744073709551616.0), std::nullopt);
}

TEST(AudioViewTest, DrawsOneDotPerFiledSourceAtItsTimeAndAzimuth) {
   AudioView view;
   const SourceTime t = view.startTime() + 3 * second;
   view.addSource(t, source(1, 0.0f));
   view.addSource(t, source(1, 90.0f));  // same bucket: neither stored nor drawn
   view.addSource(t, source(2, 90.0f));
   const SourceInfo info = record(3, 0, 1, 0);
   view.addSource(t, &info);
   // A null record is ignored, so the count below stays at three.
   view.addSource(t, static_cast<const SourceInfo *>(nullptr));
   EXPECT_EQ(dotCount(view), 3);
   const std::vector<AudioSource> filed = view.getSourcesAtTime(SourceBuckets::bucketOf(t));
   ASSERT_EQ(filed.size(), 3u);
   // Azimuth 0 shows that the first source with id 1 was kept and not replaced by the later one at
   // 90 degrees.
   EXPECT_EQ(filed[0].theta, 0.0f);
   auto *dot = dynamic_cast<QGraphicsEllipseItem *>(filed[1].item);
   ASSERT_NE(dot, nullptr);
   // Three seconds in gives x = 30, and azimuth 90 gives y = (90 + 180) * 285 / 360 = 213.75. The
   // dot is a square of two pixels centred there.
   EXPECT_EQ(dot->rect(), QRectF(30 - 1, 270 * 285.0 / 360 - 1, 2, 2));
   EXPECT_EQ(dot->pen().color(), QColor(Qt::blue));
   EXPECT_EQ(filed[2].id, 3);
   EXPECT_NEAR(filed[2].theta, 90.0f, 1e-5);
}

TEST(AudioViewTest, TheAxisRunsAheadAndEveryTickDrawsTheNextLine) {
   AudioView view;
   // Collects the texts of azimuth and time labels alike, so a number that is both, such as 160,
   // is counted in both roles.
   auto labels = [&] {
      QStringList texts;
      for (QGraphicsItem *item : view.scene()->items(Qt::AscendingOrder))
         if (auto *text = dynamic_cast<QGraphicsTextItem *>(item)) texts << text->toPlainText();
      return texts;
   };
   // Sixteen time lines, 0 to 150 s; azimuth labels at 0, 50, 100 and 150 s.
   EXPECT_EQ(labels().count("-180"), 4);
   EXPECT_EQ(labels().count("-160"), 4);
   EXPECT_EQ(labels().count("150"), 1);
   EXPECT_EQ(labels().count("170"), 0);
   ASSERT_EQ(view.rowLines().size(), 19);
   for (QGraphicsLineItem *row : view.rowLines()) EXPECT_DOUBLE_EQ(row->line().length(), 1500.0);
   EXPECT_EQ(view.rowLines()[18]->line().y1(), 270.0);
   // Each tick adds a time line ten seconds, or 100 pixels, further on and lengthens the rows to
   // match: 1500 grows to 1700 after two.
   view.advanceTimeLine();
   view.advanceTimeLine();
   EXPECT_EQ(labels().count("160"), 5);  // four azimuth labels and the new line's
   EXPECT_EQ(labels().count("170"), 1);
   for (QGraphicsLineItem *row : view.rowLines()) EXPECT_DOUBLE_EQ(row->line().length(), 1700.0);
   EXPECT_GE(view.scene()->sceneRect().right(), 1700.0);
}

TEST(AudioViewTest, SelectionNeverGoesPastThePresent) {
   AudioView view;
   QSignalSpy selections(&view, &AudioView::timeSelected);
   // The clock runs on during the call, so the chosen time can only be held between one reading
   // before it and one after it.
   const SourceTime before = currentSourceTime();
   view.selectTime(before + 3600 * second);
   const SourceTime after = currentSourceTime();
   ASSERT_EQ(selections.size(), 1);
   const SourceTime chosen = selections[0][0].toULongLong();
   EXPECT_GE(chosen, before);
   EXPECT_LE(chosen, after);
   EXPECT_EQ(view.selectedTime(), chosen);

   // Only the future is cut off. Two seconds before the start lies at x = -20, left of the first
   // time line.
   view.selectTime(view.startTime() - 2 * second);  // a time before the view began
   EXPECT_EQ(view.selectedTime(), view.startTime() - 2 * second);
   EXPECT_EQ(view.selectionLine()->line(), QLineF(-20, 0, -20, 285));
   EXPECT_NEAR(static_cast<double>(view.xToTime(15) - view.startTime()), 1500000.0, 1.0);
}

TEST(AudioViewTest, TheWheelDoesNotScroll) {
   AudioView view;
   // The view is made smaller than its scene, so that there is something to scroll.
   view.resize(200, 150);
   view.show();
   const int before = view.horizontalScrollBar()->value();
   // An angle of -240 is two notches of a common wheel, downwards. Qt offers a wheel event that is
   // not accepted to the parent widget, so the view has to accept it as well as leave its scroll
   // bars alone.
   QWheelEvent wheel(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -240), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
   QApplication::sendEvent(view.viewport(), &wheel);
   EXPECT_TRUE(wheel.isAccepted());
   EXPECT_EQ(view.horizontalScrollBar()->value(), before);
   EXPECT_EQ(view.verticalScrollBar()->value(), 0);
}

TEST(AudioViewTest, RecognisedTextsTakeTheirSourcesColourAndStack) {
   AudioView view;
   const SourceTime t = view.startTime() + 2 * second;
   // Recogniser n is matched to sources with port 7000 + n, so the first text below belongs to
   // port 7001.
   view.addSource(t, source(3, 0.0f, 7001));
   view.addSource(t + 20000, source(4, 0.0f, 7001));  // newer, on the same recogniser
   view.addSource(t + 20000, source(5, 0.0f, 7000));
   view.addRecog(t, "RESULT: turn left\n", 1);
   view.addRecog(t + 1000, "RESULT: stop\n", 3);  // no source on port 7003
   std::vector<RecogTextItem *> texts = recognised(view);
   ASSERT_EQ(texts.size(), 2u);
   // The scene's item order is not what is tested; sorting by y puts the upper text first.
   std::sort(texts.begin(), texts.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
   EXPECT_EQ(texts[0]->textItem()->toPlainText(), " turn left");
   // Source 4 is the newest on port 7001 and gives the colour, although the text carries the time
   // of source 3.
   EXPECT_EQ(texts[0]->brush().color(), view.getSourceColor(4));
   EXPECT_EQ(texts[0]->brush().style(), Qt::SolidPattern);
   // Two seconds give x = 20. The second text goes 30 pixels lower, at y = 390.
   EXPECT_EQ(texts[0]->pos(), QPointF(20, 360));
   EXPECT_EQ(texts[1]->textItem()->toPlainText(), " stop");
   // Without a source on its port a text is still shown, but gets no background.
   EXPECT_EQ(texts[1]->brush().style(), Qt::NoBrush);
   EXPECT_DOUBLE_EQ(texts[1]->y(), 390.0);
}

}  // namespace
}  // namespace NV
