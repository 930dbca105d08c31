// Rectangle lists: subtraction and covering, held to their properties over many
// random cases on a small grid, where every pixel can be checked, and at the ends of
// the coordinate range.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "toolkit/core/Geometry.h"

using namespace tk;

namespace {

constexpr int Grid = 24;

TRect RandomRect(std::mt19937& Rng) {
  std::uniform_int_distribution<int> Coord(-2, Grid + 2);
  // Some empty and inverted ones on purpose: they must take nothing away.
  return {Coord(Rng), Coord(Rng), Coord(Rng), Coord(Rng)};
}

bool InAny(const std::vector<TRect>& Rects, TPoint P) {
  for (const TRect& R : Rects)
    if (R.Contains(P)) return true;
  return false;
}

std::int64_t Area(const TRect& R) {
  return R.IsEmpty() ? 0 : (std::int64_t{R.Right} - R.Left) * (std::int64_t{R.Bottom} - R.Top);
}

std::int64_t TotalArea(const std::vector<TRect>& Rects) {
  std::int64_t Sum = 0;
  for (const TRect& R : Rects) Sum += Area(R);
  return Sum;
}

// No two pieces share a pixel, and none is empty.
void ExpectDisjointPieces(const std::vector<TRect>& Rects) {
  for (std::size_t I = 0; I < Rects.size(); ++I) {
    EXPECT_FALSE(Rects[I].IsEmpty()) << I;
    for (std::size_t J = I + 1; J < Rects.size(); ++J) EXPECT_FALSE(Rects[I].Intersects(Rects[J])) << I << " " << J;
  }
}

TEST(SubtractRect, ShatteringARectangleLeavesExactlyItsUncoveredPixelsInDisjointPieces) {
  std::mt19937 Rng(20261213);
  for (int Case = 0; Case < 400; ++Case) {
    const TRect Whole = RandomRect(Rng).Normalized();
    std::vector<TRect> Region{Whole};
    if (Whole.IsEmpty()) Region.clear();
    std::vector<TRect> Holes;
    const int HoleCount = 1 + Case % 6;
    for (int H = 0; H < HoleCount; ++H) {
      const TRect Hole = RandomRect(Rng);
      const std::size_t Before = Region.size();
      SubtractRect(Region, Hole);
      Holes.push_back(Hole);
      // Each rectangle becomes at most four.
      EXPECT_LE(Region.size(), Before * 4);
    }
    SCOPED_TRACE(Case);
    ExpectDisjointPieces(Region);
    // Pixel by pixel: in the result exactly when in the whole and in no hole.
    std::int64_t Uncovered = 0;
    for (int Y = -3; Y < Grid + 3; ++Y)
      for (int X = -3; X < Grid + 3; ++X) {
        const TPoint P{X, Y};
        const bool Expected = Whole.Contains(P) && !InAny(Holes, P);
        Uncovered += Expected ? 1 : 0;
        ASSERT_EQ(InAny(Region, P), Expected) << X << "," << Y;
      }
    // The areas add up: pieces plus what the holes took is the whole.
    EXPECT_EQ(TotalArea(Region), Uncovered);
    for (const TRect& Piece : Region) EXPECT_TRUE(Whole.Contains(Piece));
  }
}

TEST(SubtractRect, OfADisjointRegionKeepsItDisjoint) {
  std::mt19937 Rng(7);
  for (int Case = 0; Case < 200; ++Case) {
    // A region of several pieces: a shattered rectangle.
    std::vector<TRect> Region{{0, 0, Grid, Grid}};
    SubtractRect(Region, RandomRect(Rng));
    SubtractRect(Region, RandomRect(Rng));
    const std::vector<TRect> Before = Region;
    const TRect Hole = RandomRect(Rng);
    SubtractRect(Region, Hole);
    SCOPED_TRACE(Case);
    ExpectDisjointPieces(Region);
    for (int Y = 0; Y < Grid; ++Y)
      for (int X = 0; X < Grid; ++X) {
        const TPoint P{X, Y};
        ASSERT_EQ(InAny(Region, P), InAny(Before, P) && !Hole.Contains(P)) << X << "," << Y;
      }
  }
}

struct TEdgeCase {
  const char* Name;
  TRect Whole;
  TRect Hole;
  std::vector<TRect> Expected;
};

class SubtractEdges : public ::testing::TestWithParam<TEdgeCase> {};

TEST_P(SubtractEdges, GivesTheExpectedPieces) {
  const TEdgeCase& C = GetParam();
  std::vector<TRect> Region{C.Whole};
  SubtractRect(Region, C.Hole);
  EXPECT_EQ(Region, C.Expected);
}

constexpr int Min = std::numeric_limits<int>::min();
constexpr int Max = std::numeric_limits<int>::max();

INSTANTIATE_TEST_SUITE_P(
    Cases, SubtractEdges,
    ::testing::Values(
        TEdgeCase{"EmptyHoleTakesNothing", {0, 0, 10, 10}, {5, 5, 5, 9}, {{0, 0, 10, 10}}},
        TEdgeCase{"TouchingHoleTakesNothing", {0, 0, 10, 10}, {10, 0, 20, 10}, {{0, 0, 10, 10}}},
        TEdgeCase{"CoveringHoleTakesAll", {0, 0, 10, 10}, {-1, -1, 11, 11}, {}},
        TEdgeCase{"CentreHoleLeavesFourBands",
                  {0, 0, 10, 10},
                  {3, 4, 6, 7},
                  {{0, 0, 10, 4}, {0, 7, 10, 10}, {0, 4, 3, 7}, {6, 4, 10, 7}}},
        TEdgeCase{"WholeRangeLessTheMiddle",
                  {Min, Min, Max, Max},
                  {0, 0, 1, 1},
                  {{Min, Min, Max, 0}, {Min, 1, Max, Max}, {Min, 0, 0, 1}, {1, 0, Max, 1}}},
        TEdgeCase{"WholeRangeLessItself", {Min, Min, Max, Max}, {Min, Min, Max, Max}, {}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Cover, CutsLikeSubtractionUntilTheListIsLongThenLeavesItWhole) {
  std::mt19937 Rng(99);
  for (int Case = 0; Case < 200; ++Case) {
    std::vector<TRect> Area{{0, 0, Grid, Grid}};
    std::vector<TRect> Holes;
    const std::size_t MaxPieces = 1 + static_cast<std::size_t>(Case % 8);
    for (int H = 0; H < 8; ++H) {
      const TRect Hole = RandomRect(Rng);
      std::vector<TRect> Subtracted = Area;
      SubtractRect(Subtracted, Hole);
      const std::vector<TRect> Before = Area;
      Cover(Area, Hole, MaxPieces);
      SCOPED_TRACE(Case);
      if (Before.size() >= MaxPieces)
        EXPECT_EQ(Area, Before);
      else
        EXPECT_EQ(Area, Subtracted);
      Holes.push_back(Hole);
    }
    // Whatever was left whole, nothing outside the holes went missing and the pieces
    // stay disjoint.
    ExpectDisjointPieces(Area);
    for (int Y = 0; Y < Grid; ++Y)
      for (int X = 0; X < Grid; ++X) {
        if (!InAny(Holes, {X, Y})) {
          ASSERT_TRUE(InAny(Area, {X, Y})) << X << "," << Y;
        }
      }
  }
}

}  // namespace
