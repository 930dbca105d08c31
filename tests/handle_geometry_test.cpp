// The handle's geometry on its own, with plain values: the zone table, where drags put
// the handle, group bounds and pointer clamping. Worked examples as tables, and
// properties checked on inputs from a seeded generator.
//
// Sections: zones, drags, group bounds, pointer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "handles/geometry/HandleGeometry.h"

namespace handles::geometry {

// Found by the test framework next to the type.
void PrintTo(const TBounds64& B, std::ostream* Os) {
  *Os << "(" << B.Left << "," << B.Top << "," << B.Width << "," << B.Height << ")";
}

namespace {

constexpr std::int64_t IntMax = std::numeric_limits<int>::max();
constexpr std::int64_t IntMin = std::numeric_limits<int>::min();

// ---- zones

struct TZoneCase {
  std::int64_t X, Y, W, H;
  TDragZone Zone;
};

class ZoneTable : public ::testing::TestWithParam<TZoneCase> {};

TEST_P(ZoneTable, PointPicksItsZone) {
  const TZoneCase& C = GetParam();
  EXPECT_EQ(ZoneAt(C.X, C.Y, C.W, C.H, true), C.Zone);
  EXPECT_EQ(ZoneAt(C.X, C.Y, C.W, C.H, false), zoneMove) << "several members have no zones";
}

INSTANTIATE_TEST_SUITE_P(
    Handle94x38, ZoneTable,
    ::testing::Values(TZoneCase{0, 0, 94, 38, zoneTopLeft}, TZoneCase{4, 4, 94, 38, zoneTopLeft},
                      TZoneCase{-4, -4, 94, 38, zoneTopLeft}, TZoneCase{5, 5, 94, 38, zoneMove},
                      TZoneCase{93, 37, 94, 38, zoneBottomRight}, TZoneCase{98, 42, 94, 38, zoneBottomRight},
                      TZoneCase{93, 0, 94, 38, zoneTopRight}, TZoneCase{0, 37, 94, 38, zoneBottomLeft},
                      TZoneCase{45, 0, 94, 38, zoneTop}, TZoneCase{49, 4, 94, 38, zoneTop},
                      TZoneCase{43, 0, 94, 38, zoneMove}, TZoneCase{50, 0, 94, 38, zoneMove},
                      // Pixels of squares the rows alone miss: the first column of the
                      // top square, of the right-hand squares, the first row of the
                      // left square and of the bottom squares.
                      TZoneCase{44, 0, 94, 38, zoneTop}, TZoneCase{88, 0, 94, 38, zoneTopRight},
                      TZoneCase{88, 32, 94, 38, zoneBottomRight}, TZoneCase{89, 18, 94, 38, zoneRight},
                      TZoneCase{0, 16, 94, 38, zoneLeft}, TZoneCase{0, 32, 94, 38, zoneBottomLeft},
                      TZoneCase{44, 32, 94, 38, zoneBottom},
                      // Beside them: not on a square.
                      TZoneCase{87, 2, 94, 38, zoneMove}, TZoneCase{88, 5, 94, 38, zoneMove},
                      TZoneCase{47, 37, 94, 38, zoneBottom}, TZoneCase{0, 17, 94, 38, zoneLeft},
                      TZoneCase{0, 21, 94, 38, zoneLeft}, TZoneCase{0, 15, 94, 38, zoneMove},
                      TZoneCase{93, 19, 94, 38, zoneRight}, TZoneCase{47, 19, 94, 38, zoneMove},
                      // A 5 x 5 handle: the latest matching row wins.
                      TZoneCase{0, 0, 5, 5, zoneLeft}, TZoneCase{4, 4, 5, 5, zoneRight},
                      // Far out in the coordinate range nothing overflows.
                      TZoneCase{IntMax, IntMax, IntMax, IntMax, zoneBottomRight},
                      TZoneCase{IntMin, 0, IntMax, IntMax, zoneMove}));

// On any handle at least 16 wide and high the eight grab points and the centre each
// find their own zone.
TEST(ZoneProperty, EachGrabPointFindsItsZone) {
  std::mt19937_64 Rng(13);
  std::uniform_int_distribution<std::int64_t> Size(16, 100000);
  for (int I = 0; I < 2000; ++I) {
    const std::int64_t W = Size(Rng), H = Size(Rng);
    const struct {
      std::int64_t X, Y;
      TDragZone Zone;
    } Points[] = {{0, 0, zoneTopLeft},       {W, 0, zoneTopRight}, {0, H, zoneBottomLeft},
                  {W, H, zoneBottomRight},   {W / 2, 0, zoneTop},  {0, H / 2, zoneLeft},
                  {W / 2, H, zoneBottom},    {W, H / 2, zoneRight}, {W / 2, H / 2, zoneMove}};
    for (const auto& P : Points) ASSERT_EQ(ZoneAt(P.X, P.Y, W, H, true), P.Zone) << W << " x " << H;
  }
}

// ---- drags

struct TDragCase {
  const char* Name;
  TBounds64 Handle;
  TDragZone Zone;
  std::int64_t DX, DY;
  int Grid;
  TBounds64 Result;
};

class DragTable : public ::testing::TestWithParam<TDragCase> {};

TEST_P(DragTable, LandsWhereTheTableSays) {
  const TDragCase& C = GetParam();
  TDragInput In;
  In.Handle = C.Handle;
  In.Zone = C.Zone;
  In.DX = C.DX;
  In.DY = C.DY;
  In.GridX = In.GridY = C.Grid;
  EXPECT_EQ(DragBounds(In), C.Result);
}

INSTANTIATE_TEST_SUITE_P(
    Worked, DragTable,
    ::testing::Values(
        // Label1's handle (6, 126, 49, 21), its control at (8, 128, 44, 16), and Button1's
        // (214, 22, 94, 38), its control at (216, 24, 89, 33).
        TDragCase{"MoveGrid8", {6, 126, 49, 21}, zoneMove, 17, 20, 8, {22, 142, 49, 21}},
        TDragCase{"MoveGrid8Down", {6, 126, 49, 21}, zoneMove, 0, 16, 8, {6, 142, 49, 21}},
        TDragCase{"MoveGrid8RightByOneStays", {214, 22, 94, 38}, zoneMove, 1, 0, 8, {214, 22, 94, 38}},
        TDragCase{"MoveGrid8RightByOneStep", {214, 22, 94, 38}, zoneMove, 8, 0, 8, {222, 22, 94, 38}},
        TDragCase{"MoveGrid1Right10", {6, 126, 49, 21}, zoneMove, 10, 0, 1, {16, 126, 49, 21}},
        TDragCase{"MovePastLeftTruncatesTowardZero", {6, 126, 49, 21}, zoneMove, -26, 0, 8, {-18, 126, 49, 21}},
        TDragCase{"MoveToJustLeftOfZero", {6, 126, 49, 21}, zoneMove, -12, 0, 8, {-2, 126, 49, 21}},
        // A control off the grid (at 3, 3) or left of the parent (at -3) never jumps back
        // against the pointer: it stays until the pointer reaches the next line.
        TDragCase{"OffGridRightByOneStays", {1, 1, 25, 25}, zoneMove, 1, 1, 8, {1, 1, 25, 25}},
        TDragCase{"OffGridRightToTheNextLine", {1, 1, 25, 25}, zoneMove, 5, 13, 8, {6, 14, 25, 25}},
        TDragCase{"NegativeLeftByOneStays", {-5, -5, 25, 25}, zoneMove, -1, -1, 8, {-5, -5, 25, 25}},
        TDragCase{"NegativeRightByOneSnapsToZero", {-5, -5, 25, 25}, zoneMove, 1, 1, 8, {-2, -2, 25, 25}},
        TDragCase{"BottomRightGrid8", {214, 22, 94, 38}, zoneBottomRight, 28, 14, 8, {214, 22, 117, 45}},
        TDragCase{"RightGrid8OffGridShrinksToTheLine", {1, 1, 25, 25}, zoneRight, -1, 0, 8, {1, 1, 18, 25}},
        TDragCase{"RightGrid8OnToTheNextLine", {1, 1, 25, 25}, zoneRight, 1, 0, 8, {1, 1, 26, 25}},
        TDragCase{"RightGrid8OffGridGrowsStays", {1, 1, 22, 25}, zoneRight, 1, 0, 8, {1, 1, 22, 25}},
        TDragCase{"BottomRightPastTopLeft", {6, 126, 49, 21}, zoneBottomRight, -57, -29, 1, {6, 126, 5, 5}},
        TDragCase{"TopLeftPastBottomRight", {6, 126, 49, 21}, zoneTopLeft, 79, 39, 1, {85, 165, 5, 5}},
        TDragCase{"LeftKeepsRightEdge", {6, 126, 49, 21}, zoneLeft, 10, 0, 1, {16, 126, 39, 21}},
        TDragCase{"LeftGrid8Negative", {-5, -5, 25, 25}, zoneLeft, -10, 0, 8, {-10, -5, 30, 25}},
        TDragCase{"Top", {6, 126, 49, 21}, zoneTop, 0, 5, 1, {6, 131, 49, 16}},
        TDragCase{"Bottom", {6, 126, 49, 21}, zoneBottom, 0, 10, 1, {6, 126, 49, 31}},
        TDragCase{"Right", {6, 126, 49, 21}, zoneRight, -7, 0, 1, {6, 126, 42, 21}},
        TDragCase{"TopRight", {6, 126, 49, 21}, zoneTopRight, 10, 10, 1, {6, 136, 59, 11}},
        TDragCase{"BottomLeft", {6, 126, 49, 21}, zoneBottomLeft, 10, 10, 1, {16, 126, 39, 31}},
        // Two controls, (8, 128)-(52, 144) and (80, 224)-(249, 265): their outer edges snap.
        TDragCase{"GroupMoveGrid8", {6, 126, 246, 142}, zoneMove, 9, -3, 8, {14, 118, 246, 142}},
        TDragCase{"UnknownZoneIsAMove", {6, 126, 49, 21}, static_cast<TDragZone>(200), 10, 0, 1, {16, 126, 49, 21}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The sums run in 64 bits; only the final clamp brings them into range.
TEST(DragBounds, FarOutSaturatesOnceAtTheEnd) {
  TDragInput In;
  In.Handle = {IntMax - 10, IntMin + 10, 100, 100};
  In.DX = IntMax;
  In.DY = IntMin;
  const TBounds64 R = DragBounds(In);
  EXPECT_EQ(R, (TBounds64{IntMax - 10 + IntMax, IntMin + 10 + IntMin, 100, 100}));
  EXPECT_EQ(R.Clamped(), (TControlBounds{static_cast<int>(IntMax), static_cast<int>(IntMin), 100, 100}));
}

// Random drags: handles in a wide range (at least 5 wide and high, as a drag leaves
// them), every zone and some out-of-range ones, any grid, with and without sibling lines.
class DragProperty : public ::testing::Test {
 protected:
  std::mt19937_64 Rng{2026};
  std::int64_t Any(std::int64_t Lo, std::int64_t Hi) { return std::uniform_int_distribution<std::int64_t>(Lo, Hi)(Rng); }

  TSnapIndex RandomTargets(int N) {
    TSnapIndex Index;
    for (int I = 0; I < N; ++I) {
      const int L = static_cast<int>(Any(-2000, 2000)), T = static_cast<int>(Any(-2000, 2000));
      Index.Add({L, T, L + static_cast<int>(Any(0, 300)), T + static_cast<int>(Any(0, 300))});
    }
    Index.Finish();
    return Index;
  }
  TDragInput RandomDrag(const TSnapIndex* Targets) {
    TDragInput In;
    In.Handle = {Any(-3000, 3000), Any(-3000, 3000), Any(5, 800), Any(5, 800)};
    In.Zone = static_cast<TDragZone>(Any(0, 10));
    In.DX = Any(-1500, 1500);
    In.DY = Any(-1500, 1500);
    In.GridX = static_cast<int>(Any(1, 32));
    In.GridY = static_cast<int>(Any(1, 32));
    if (Targets && Any(0, 1)) {
      In.Targets = Targets;
      In.SnapDistance = Any(1, 32);
    }
    return In;
  }
};

TEST_F(DragProperty, NoDragLeavesASizeBelowTheMinimum) {
  const TSnapIndex Targets = RandomTargets(200);
  for (int I = 0; I < 20000; ++I) {
    TDragInput In = RandomDrag(&Targets);
    In.Handle.Width = Any(-50, 800);  // a handle already too small grows back to 5
    const TBounds64 R = DragBounds(In);
    ASSERT_GE(R.Width, MinDragSize);
    ASSERT_GE(R.Height, MinDragSize);
  }
}

TEST_F(DragProperty, AMoveKeepsTheSize) {
  const TSnapIndex Targets = RandomTargets(200);
  for (int I = 0; I < 20000; ++I) {
    TDragInput In = RandomDrag(&Targets);
    In.Zone = zoneMove;
    const TBounds64 R = DragBounds(In);
    ASSERT_EQ(R.Width, In.Handle.Width);
    ASSERT_EQ(R.Height, In.Handle.Height);
  }
}

TEST_F(DragProperty, AResizeMovesOnlyTheEdgesOfItsZone) {
  const TSnapIndex Targets = RandomTargets(200);
  for (int I = 0; I < 20000; ++I) {
    TDragInput In = RandomDrag(&Targets);
    In.Zone = static_cast<TDragZone>(Any(1, 8));
    const TBounds64 B = In.Handle, R = DragBounds(In);
    const bool Left = In.Zone == zoneTopLeft || In.Zone == zoneBottomLeft || In.Zone == zoneLeft;
    const bool Top = In.Zone == zoneTopLeft || In.Zone == zoneTopRight || In.Zone == zoneTop;
    const bool Horizontal = In.Zone != zoneTop && In.Zone != zoneBottom;
    const bool Vertical = In.Zone != zoneLeft && In.Zone != zoneRight;
    // The edge opposite a dragged one stays, unless the minimum size pushed it.
    if (!Left || !Horizontal) {
      ASSERT_EQ(R.Left, B.Left);
    }
    if (!Top || !Vertical) {
      ASSERT_EQ(R.Top, B.Top);
    }
    if (Left && R.Width > MinDragSize) {
      ASSERT_EQ(R.Left + R.Width, B.Left + B.Width);
    }
    if (Top && R.Height > MinDragSize) {
      ASSERT_EQ(R.Top + R.Height, B.Top + B.Height);
    }
    if (!Horizontal) {
      ASSERT_EQ(R.Width, B.Width);
    }
    if (!Vertical) {
      ASSERT_EQ(R.Height, B.Height);
    }
  }
}

// What the hand does is what the controls do: with a grid of 1 every moved edge travels
// exactly as far as the pointer, and on any grid no edge moves against the pointer and
// none moves on an axis the pointer did not travel.
TEST_F(DragProperty, EdgesFollowThePointer) {
  for (int I = 0; I < 20000; ++I) {
    TDragInput In = RandomDrag(nullptr);
    if (Any(0, 2) == 0) In.GridX = In.GridY = 1;
    if (Any(0, 4) == 0) In.DX = 0;
    if (Any(0, 4) == 0) In.DY = 0;
    const TBounds64 B = In.Handle, R = DragBounds(In);
    const auto Check = [&](std::int64_t Before, std::int64_t After, std::int64_t Travel, int Grid, bool Pushed) {
      if (Pushed) return;  // the minimum size moved it, not the pointer
      const std::int64_t Moved = After - Before;
      if (Grid == 1 && Moved != 0) {
        ASSERT_EQ(Moved, Travel);
      }
      if (Travel == 0) {
        ASSERT_EQ(Moved, 0);
      }
      ASSERT_GE(Moved * Travel, 0) << "moved " << Moved << " against a travel of " << Travel;
      ASSERT_LT(std::llabs(Moved), std::llabs(Travel) + Grid);
    };
    const bool MinW = R.Width == MinDragSize, MinH = R.Height == MinDragSize;
    Check(B.Left, R.Left, In.DX, In.GridX, false);
    Check(B.Top, R.Top, In.DY, In.GridY, false);
    Check(B.Left + B.Width, R.Left + R.Width, In.DX, In.GridX, MinW);
    Check(B.Top + B.Height, R.Top + R.Height, In.DY, In.GridY, MinH);
    const bool Move = In.Zone == zoneMove || In.Zone > zoneRight;
    if (Move && In.GridX == 1) {
      ASSERT_EQ(R.Left - B.Left, In.DX);
    }
    if (Move && In.GridY == 1) {
      ASSERT_EQ(R.Top - B.Top, In.DY);
    }
  }
}

TEST_F(DragProperty, SnappingToTheGridTwiceEqualsOnce) {
  for (int I = 0; I < 20000; ++I) {
    const std::int64_t V = Any(-IntMax, IntMax);
    const int Step = static_cast<int>(Any(1, 32));
    const std::int64_t Once = SnapToGrid(V, Step);
    ASSERT_EQ(SnapToGrid(Once, Step), Once);
    ASSERT_EQ(Once % Step, 0);
    ASSERT_LT(std::llabs(V - Once), Step);
  }
}

// A move that snapped to another control's line stays there when snapped again without
// travel: on that axis the second drag changes nothing.
TEST_F(DragProperty, SnappingToControlsTwiceEqualsOnce) {
  const TSnapIndex Targets = RandomTargets(200);
  int Snapped = 0;
  for (int I = 0; I < 20000; ++I) {
    TDragInput In = RandomDrag(&Targets);
    In.Zone = zoneMove;
    In.Targets = &Targets;
    In.SnapDistance = Any(1, 32);
    std::vector<TGuide> Guides;
    const TBounds64 Once = DragBounds(In, &Guides);
    TDragInput Again = In;
    Again.Handle = Once;
    Again.DX = Again.DY = 0;
    const TBounds64 Twice = DragBounds(Again);
    for (const TGuide& G : Guides) {
      ++Snapped;
      if (G.Vertical)
        ASSERT_EQ(Twice.Left, Once.Left);
      else
        ASSERT_EQ(Twice.Top, Once.Top);
    }
  }
  EXPECT_GT(Snapped, 1000) << "too few drags came near a line to show anything";
}

// ---- group bounds

TEST(GroupBounds, WorkedExamples) {
  const TEdges64 Label1{8, 128, 52, 144}, Shape1{80, 224, 249, 265}, Empty{300, 10, 300, 10};
  EXPECT_EQ(GroupBounds(std::vector<TEdges64>{Label1}), (TBounds64{6, 126, 49, 21}));
  EXPECT_EQ(GroupBounds(std::vector<TEdges64>{Label1, Shape1}), (TBounds64{6, 126, 246, 142}));
  // A control of size zero counts like any other.
  EXPECT_EQ(GroupBounds(std::vector<TEdges64>{Label1, Empty}), (TBounds64{6, 8, 297, 139}));
  EXPECT_EQ(GroupBounds({}), TBounds64{});
}

// Random selections, some members of size zero or below: the bounds enclose every
// member by the margins and touch the outermost ones; adding members one at a time to
// the selection the bounds frame gives the same as taking them all at once.
TEST(GroupBounds, EnclosesEveryMemberAndAddingOneAtATimeAgrees) {
  std::mt19937_64 Rng(7);
  const auto Any = [&Rng](std::int64_t Lo, std::int64_t Hi) {
    return std::uniform_int_distribution<std::int64_t>(Lo, Hi)(Rng);
  };
  for (int I = 0; I < 2000; ++I) {
    std::vector<TEdges64> Members(static_cast<std::size_t>(Any(1, 40)));
    for (TEdges64& M : Members) {
      M.Left = Any(-IntMax, IntMax);
      M.Top = Any(-IntMax, IntMax);
      M.Right = M.Left + Any(-20, 5000);
      M.Bottom = M.Top + Any(-20, 5000);
    }
    const TBounds64 G = GroupBounds(Members);
    const TEdges64 S = SelectionOf(G);
    bool TouchL = false, TouchT = false, TouchR = false, TouchB = false;
    for (const TEdges64& M : Members) {
      ASSERT_LE(S.Left, M.Left);
      ASSERT_LE(S.Top, M.Top);
      ASSERT_GE(S.Right, M.Right);
      ASSERT_GE(S.Bottom, M.Bottom);
      TouchL |= S.Left == M.Left, TouchT |= S.Top == M.Top, TouchR |= S.Right == M.Right,
          TouchB |= S.Bottom == M.Bottom;
    }
    ASSERT_TRUE(TouchL && TouchT && TouchR && TouchB);
    TBounds64 Stepwise = GroupBounds({&Members[0], 1});
    for (std::size_t K = 1; K < Members.size(); ++K) {
      const TEdges64 Both[] = {SelectionOf(Stepwise), Members[K]};
      Stepwise = GroupBounds(Both);
    }
    ASSERT_EQ(Stepwise, G);
  }
}

// ---- pointer

struct TClampCase {
  tk::TPoint P;
  std::int64_t Left, Top;
  bool HasParent;
  tk::TPoint Held;
};

class ClampTable : public ::testing::TestWithParam<TClampCase> {};

TEST_P(ClampTable, PointerStaysOnTheParent) {
  const TClampCase& C = GetParam();
  std::optional<TSize64> Parent;
  if (C.HasParent) Parent = TSize64{788, 437};
  EXPECT_EQ(ClampPointer(C.P, C.Left, C.Top, Parent), C.Held);
}

INSTANTIATE_TEST_SUITE_P(
    Parent788x437, ClampTable,
    ::testing::Values(TClampCase{{20, 10}, 6, 126, true, {20, 10}},       // inside: as it is
                      TClampCase{{-56, 10}, 6, 126, true, {-6, 10}},      // held at parent x = 0
                      TClampCase{{10, -200}, 6, 126, true, {10, -126}},   // and y = 0
                      TClampCase{{900, 500}, 6, 126, true, {782, 311}},   // the far frame
                      TClampCase{{900, 500}, 6, 126, false, {900, 500}},  // no parent: no far side
                      TClampCase{{0, 0}, IntMin, IntMin, true, {static_cast<int>(IntMax), static_cast<int>(IntMax)}}));

}  // namespace
}  // namespace handles::geometry
