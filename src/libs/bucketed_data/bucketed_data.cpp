/*
 * Groups points into equal-width x buckets, each bucket keyed by its start and holding y values.
 * BucketFloat64 first fills in the extremes and derives Interval from them. It then places each
 * point by scanning the buckets in order. Logging is only done when info level is on.
 */
#include "libs/bucketed_data/bucketed_data.h"

#include <algorithm>

#include "logger/logger.h"

namespace vintu::libs::bucketed_data {

double BucketedData::GetXMin() const {
  double v = std::numeric_limits<double>::infinity();
  for (const Point& p : Data) v = std::min(v, p[0]);
  return v;
}

double BucketedData::GetXMax() const {
  double v = -std::numeric_limits<double>::infinity();
  for (const Point& p : Data) v = std::max(v, p[0]);
  return v;
}

double BucketedData::GetYMin() const {
  double v = std::numeric_limits<double>::infinity();
  for (const Point& p : Data) v = std::min(v, p[1]);
  return v;
}

double BucketedData::GetYMax() const {
  double v = -std::numeric_limits<double>::infinity();
  for (const Point& p : Data) v = std::max(v, p[1]);
  return v;
}

std::vector<double> BucketedData::BucketList() const {
  std::vector<double> starts;
  starts.reserve(Buckets.size());
  for (const auto& [start, ys] : Buckets) starts.push_back(start);
  return starts;
}

void BucketedData::Diagnostics() const {
  // Skips the whole loop when info logging is off.
  if (!logger::Enabled(logger::Level::kInfo)) return;
  for (const auto& [start, ys] : Buckets) {
    logger::Infof("Bucket index: {:f}, Bucket len: {}", start, ys.size());
  }
  logger::Infof("XMax: {:f}", XMax);
  logger::Infof("XMin: {:f}", XMin);
  logger::Infof("YMax: {:f}", YMax);
  logger::Infof("YMin: {:f}", YMin);
}

BucketedData NewBucketedData(std::vector<Point> data) {
  BucketedData b;
  b.Data = std::move(data);
  return b;
}

// IE is half-open on the right; II is closed on both ends.
bool InIntervalIE(double x, double s, double e) { return s <= x && x < e; }
bool InIntervalII(double x, double s, double e) { return s <= x && x <= e; }

BucketedData BucketFloat64(const std::vector<Point>& data) {
  BucketedData b = NewBucketedData(data);
  // With no points the extremes would stay ±infinity and Interval would not be finite, so no
  // buckets are made.
  if (data.empty()) return b;
  b.XMax = b.GetXMax();
  b.XMin = b.GetXMin();
  b.YMax = b.GetYMax();
  b.YMin = b.GetYMin();
  // Example: xs from 1 to 8 give (8 − 1) / 5 = 1.4, so the starts are 1, 2.4, 3.8, 5.2 and 6.6.
  // When every x is equal, Interval is 0.
  b.Interval = (b.XMax - b.XMin) / kBucketCount;
  // Each bucket's bounds and list, computed once: the same values every
  // point was tested against (equal starts share one list).
  double starts[kBucketCount];
  double ends[kBucketCount];
  std::vector<double>* lists[kBucketCount];
  for (int j = 0; j < kBucketCount; ++j) {
    starts[j] = b.XMin + j * b.Interval;
    ends[j] = b.XMin + (j + 1) * b.Interval;
    // operator[] creates every bucket, including empty ones. Equal starts hit the same key, so
    // they share one list.
    lists[j] = &b.Buckets[starts[j]];
  }

  const bool log = logger::Enabled(logger::Level::kInfo);
  for (const Point& p : b.Data) {
    for (int j = 0; j < kBucketCount; ++j) {
      const double s = starts[j];
      const double e = ends[j];
      if (log) logger::Infof("Bucket start: {:f}, bucket end: {:f}", s, e);
      const bool last = j == kBucketCount - 1;
      // The closed last bucket takes x equal to its end. With every x equal, s equals e, so only
      // this test matches, and the point lands in the shared list.
      if (InIntervalIE(p[0], s, e) || (last && InIntervalII(p[0], s, e))) {
        lists[j]->push_back(p[1]);
        break;
      }
    }
  }
  return b;
}

}  // namespace vintu::libs::bucketed_data
