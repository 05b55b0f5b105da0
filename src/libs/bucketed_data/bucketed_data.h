// Real-valued points (x, y) grouped into five equal-width buckets over x,
// each bucket keeping the y values of its points.
#pragma once

#include <array>
#include <limits>
#include <map>
#include <vector>

namespace vintu::libs::bucketed_data {

// Element 0 is x, element 1 is y.
using Point = std::array<double, 2>;

inline constexpr int kBucketCount = 5;

struct BucketedData {
  std::vector<Point> Data;
  // Bucket start → the y values of the points in that bucket, in input order.
  std::map<double, std::vector<double>> Buckets;
  double Interval = 0;  // bucket width
  double XMin = std::numeric_limits<double>::infinity();
  double XMax = -std::numeric_limits<double>::infinity();
  double YMin = std::numeric_limits<double>::infinity();
  double YMax = -std::numeric_limits<double>::infinity();

  // The extremes over Data (±infinity when Data is empty).
  double GetXMin() const;
  double GetXMax() const;
  double GetYMin() const;
  double GetYMax() const;
  // The bucket starts in ascending order.
  std::vector<double> BucketList() const;
  // Logs at info level "Bucket index: {:f}, Bucket len: {}" for each bucket,
  // then "XMax: {:f}", "XMin: {:f}", "YMax: {:f}" and "YMin: {:f}".
  void Diagnostics() const;
};

// Data set, no buckets, the extremes at their starting infinities, Interval 0.
BucketedData NewBucketedData(std::vector<Point> data);

// s <= x < e, and s <= x <= e.
bool InIntervalIE(double x, double s, double e);
bool InIntervalII(double x, double s, double e);

// The points of `data` in five buckets of width (XMax − XMin) / 5 starting
// at XMin + i × Interval. A point joins the first bucket j with
// start <= x < end, or the last one when start <= x <= end; a point that
// fits none is dropped. When every x is equal, the five starts coincide and
// every point lands in that one bucket. No points: no buckets. Logs "Bucket start: {:f}, bucket end:
// {:f}" at info level for every bucket tried.
BucketedData BucketFloat64(const std::vector<Point>& data);

}  // namespace vintu::libs::bucketed_data
