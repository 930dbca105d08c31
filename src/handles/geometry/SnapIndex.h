// The edges and centres of the controls a dragged selection may snap to, one sorted
// array per axis, so each pointer move finds the nearest in logarithmic time however
// many siblings there are.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "toolkit/core/Geometry.h"

namespace handles {

class TSnapIndex {
 public:
  // A value on one axis where some control has its left (top) edge, its centre or its
  // right (bottom) edge; Lo..Hi spans those controls on the other axis.
  struct TLine {
    std::int64_t Value = 0;
    std::int64_t Lo = 0;
    std::int64_t Hi = 0;
  };
  struct TMatch {
    bool Found = false;
    std::size_t Feature = 0;  // index into the features asked about
    TLine Line;
    std::int64_t Distance = 0;
  };

  // A rectangle's centre: its left edge plus half its width, rounded down (top and
  // height alike).
  static std::int64_t Centre(std::int64_t Lo, std::int64_t Hi) { return Lo + (Hi - Lo) / 2; }

  void Clear();
  // Adds R's three vertical lines (left, centre, right) and three horizontal ones.
  void Add(const tk::TRect& R);
  // Sorts and merges equal values; call after the last Add.
  void Finish();
  bool Empty() const { return FX.empty(); }

  // The line nearest to any of Features (values on the X or Y axis), if within Limit.
  // Ties go, in this order, to: the earlier feature (left before centre before right,
  // top before middle before bottom, as the caller lists them), then the lower value.
  TMatch NearestX(std::span<const std::int64_t> Features, std::int64_t Limit) const {
    return Nearest(FX, Features, Limit);
  }
  TMatch NearestY(std::span<const std::int64_t> Features, std::int64_t Limit) const {
    return Nearest(FY, Features, Limit);
  }

 private:
  static TMatch Nearest(const std::vector<TLine>& Lines, std::span<const std::int64_t> Features,
                        std::int64_t Limit);
  static void Merge(std::vector<TLine>& Lines);

  std::vector<TLine> FX;
  std::vector<TLine> FY;
};

}  // namespace handles
