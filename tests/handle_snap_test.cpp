// Snapping a dragged selection to the edges and centres of the other controls, the
// guide lines that show it, and the live size readout beside the ghost.
#include <string>
#include <vector>

#include "handles/geometry/SnapIndex.h"
#include "handle_fixture.h"

namespace handles::test {
namespace {

// ---------------------------------------------------------------- the rule, alone

struct TNearestCase {
  const char* Name;
  std::vector<std::int64_t> Features;
  std::int64_t Limit;
  bool Found;
  std::size_t Feature;
  std::int64_t Value;
};

class NearestTable : public ::testing::TestWithParam<TNearestCase> {};

// Lines of two rectangles: x at 10, 30, 50 (10..50 wide) and 100, 110, 120.
TEST_P(NearestTable, PicksTheNearestLineWithinTheLimitInTheDocumentedOrder) {
  TSnapIndex Index;
  Index.Add(TRect::FromBounds(10, 0, 40, 20));
  Index.Add(TRect::FromBounds(100, 50, 20, 20));
  Index.Finish();
  const TNearestCase& C = GetParam();
  const TSnapIndex::TMatch M = Index.NearestX(C.Features, C.Limit);
  ASSERT_EQ(M.Found, C.Found);
  if (!C.Found) return;
  EXPECT_EQ(M.Feature, C.Feature);
  EXPECT_EQ(M.Line.Value, C.Value);
  EXPECT_EQ(M.Line.Lo, C.Value >= 100 ? 50 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, NearestTable,
    ::testing::Values(TNearestCase{"Exact", {30}, 5, true, 0, 30}, TNearestCase{"Below", {33}, 5, true, 0, 30},
                      TNearestCase{"AtTheLimit", {55}, 5, true, 0, 50},
                      TNearestCase{"BeyondTheLimit", {56}, 5, false, 0, 0},
                      TNearestCase{"TieGoesToTheLowerValue", {105}, 5, true, 0, 100},
                      TNearestCase{"NearerFeatureWins", {45, 60, 99}, 5, true, 2, 100},
                      TNearestCase{"TieGoesToTheEarlierFeature", {48, 60, 102}, 5, true, 0, 50},
                      TNearestCase{"NothingBelowTheFirstLine", {-100}, 32, false, 0, 0},
                      TNearestCase{"BeyondTheLastLine", {125}, 5, true, 0, 120}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(SnapIndexTest, EqualValuesMergeTheirSpans) {
  TSnapIndex Index;
  Index.Add(TRect::FromBounds(10, 0, 40, 20));
  Index.Add(TRect::FromBounds(10, 100, 8, 5));
  Index.Finish();
  const std::int64_t F[] = {10};
  const TSnapIndex::TMatch M = Index.NearestX(F, 1);
  ASSERT_TRUE(M.Found);
  EXPECT_EQ(M.Line.Lo, 0);
  EXPECT_EQ(M.Line.Hi, 105);
}

// ---------------------------------------------------------------- on the handle

// The selection's unsnapped edges are the control's own moved by the pointer's travel.
// Label1 (8, 128, 44, 16) among Shape1 (80, 224, 169, 41), Panel1 (216, 88, 185, 113)
// and Button1 (216, 24, 89, 33): vertical lines at 80, 164, 249, 216, 308, 401, 260,
// 305; horizontal ones at 224, 244, 265, 88, 144, 201, 24, 40, 57.
struct TMoveCase {
  const char* Name;
  int DX, DY;
  int Grid;
  int Distance;
  TControlBounds Label;
};

class SnapMoveTable : public HandleTest, public ::testing::WithParamInterface<TMoveCase> {};

TEST_P(SnapMoveTable, MoveSnapsTheNearestPairPerAxis) {
  const TMoveCase& C = GetParam();
  Handle->SetGridX(C.Grid);
  Handle->SetGridY(C.Grid);
  Handle->SetSnapToControls(true);
  Handle->SetSnapDistance(C.Distance);
  Handle->AttachControl(Label1);
  Screen.MoveTo(16, 134);
  Screen.Press();
  Screen.MoveTo(16 + C.DX / 2, 134 + C.DY / 2);
  Screen.MoveTo(16 + C.DX, 134 + C.DY);
  Screen.Release();
  EXPECT_EQ(BoundsOf(*Label1), C.Label);
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{C.Label.Left - 2, C.Label.Top - 2, 49, 21}));
}

INSTANTIATE_TEST_SUITE_P(
    Moves, SnapMoveTable,
    ::testing::Values(TMoveCase{"LeftToLeft", 70, -20, 1, 5, {80, 108, 44, 16}},
                      TMoveCase{"CentreToCentre", 131, -20, 1, 5, {142, 108, 44, 16}},
                      TMoveCase{"RightToRight", 195, -20, 1, 5, {205, 108, 44, 16}},
                      TMoveCase{"AtTheDistance", 67, -20, 1, 5, {80, 108, 44, 16}},
                      // No match: the grid's placement, on a grid of 1 the pointer's travel.
                      TMoveCase{"BeyondTheDistance", 66, -20, 1, 5, {74, 108, 44, 16}},
                      TMoveCase{"WiderDistance", 66, -20, 1, 6, {80, 108, 44, 16}},
                      TMoveCase{"TieLeftBeforeRight", 160, -20, 1, 5, {164, 108, 44, 16}},
                      TMoveCase{"TopToTop", -4, 94, 1, 5, {4, 224, 44, 16}},
                      TMoveCase{"GridOnTheAxisWithoutAMatch", 70, -20, 8, 5, {80, 104, 44, 16}},
                      TMoveCase{"GridOnBothWithoutAMatch", -4, -20, 8, 5, {0, 104, 44, 16}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct TResizeCase {
  const char* Name;
  TPoint Grab;  // handle client point on Shape1's handle (78, 222, 174, 46)
  int DX, DY;
  TControlBounds Shape;
};

class SnapResizeTable : public HandleTest, public ::testing::WithParamInterface<TResizeCase> {};

TEST_P(SnapResizeTable, ResizeSnapsOnlyTheMovingEdges) {
  const TResizeCase& C = GetParam();
  Handle->SetSnapToGrid(false);
  Handle->SetSnapToControls(true);
  Handle->AttachControl(Shape1);
  HoverHandle(C.Grab.X, C.Grab.Y);
  Screen.Press();
  HoverHandle(C.Grab.X + C.DX / 2, C.Grab.Y + C.DY / 2);
  HoverHandle(C.Grab.X + C.DX, C.Grab.Y + C.DY);
  Screen.Release();
  EXPECT_EQ(BoundsOf(*Shape1), C.Shape);
}

INSTANTIATE_TEST_SUITE_P(
    Resizes, SnapResizeTable,
    ::testing::Values(
        // Right edge 303 -> Button1's right 305; bottom 275 near nothing: the grid of 1,
        // the pointer's travel.
        TResizeCase{"BottomRightCorner", {171, 43}, 54, 10, {80, 224, 225, 51}},
        // Left edge 55 -> Label1's right 52; the right edge stays.
        TResizeCase{"LeftEdge", {2, 23}, -25, 0, {52, 224, 197, 41}},
        // Top edge 205 -> Panel1's bottom 201.
        TResizeCase{"TopEdge", {87, 2}, 0, -19, {80, 201, 169, 64}},
        // The right edge near Label1's right (52) would leave a negative width: the
        // smallest handle still holds.
        TResizeCase{"MinimumSizeHolds", {171, 23}, -195, 0, {80, 224, 0, 41}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

class SnapPaintTest : public HandleTest {
 protected:
  void SelectLabel() {
    Handle->SetSnapToGrid(false);
    Handle->AttachControl(Label1);
    Screen.MoveTo(16, 134);
    Screen.Process();
  }
  // Label1 dragged near Shape1's left edge (80), top 108; the pointer stays down.
  void DragLabelToShapesLeft() {
    Screen.Press();
    Screen.MoveTo(50, 120);
    Screen.MoveTo(86, 114);
  }
  static int ColumnDiff(const std::vector<std::uint32_t>& A, const std::vector<std::uint32_t>& B, int Width, int X,
                        int Top, int Bottom) {
    int N = 0;
    for (int Y = Top; Y < Bottom; ++Y) N += A[static_cast<std::size_t>(Y * Width + X)] != B[static_cast<std::size_t>(Y * Width + X)];
    return N;
  }
};

TEST_F(SnapPaintTest, AGuideShowsAlongTheMatchedEdgeAndGoesWithTheGhost) {
  for (const bool Snap : {false, true}) {
    SCOPED_TRACE(Snap);
    Handle->SetSnapToControls(Snap);
    SelectLabel();
    const std::vector<std::uint32_t> Before = Screen.Snapshot();
    DragLabelToShapesLeft();
    const TControlBounds G = Handle->GhostRect();
    EXPECT_EQ(G.Left + 2, Snap ? 80 : 78);
    EXPECT_EQ(G.Top + 2, 108);
    // Column 80 from below the ghost (row 122) down to Shape1's bottom: dotted when
    // snapping, every other pixel (the even rows); untouched otherwise.
    const int W = Screen.Surface().Width();
    EXPECT_EQ(ColumnDiff(Before, Screen.Snapshot(), W, 80, 122, 265), Snap ? (265 - 122 + 1) / 2 : 0);
    // Above the ghost nothing: the guide spans the two controls only.
    EXPECT_EQ(ColumnDiff(Before, Screen.Snapshot(), W, 80, 60, 105), 0);
    Screen.Release();
    Screen.MoveTo(87, 114);
    ExpectScreenClean();
    Handle->DetachAll();
    Label1->SetBounds(8, 128, 44, 16);
    Screen.Process();
  }
}

TEST_F(SnapPaintTest, EscapeTakesTheGuideOffTooAndMovesNothing) {
  Handle->SetSnapToControls(true);
  SelectLabel();
  const std::vector<std::uint32_t> Before = Screen.Snapshot();
  DragLabelToShapesLeft();
  ASSERT_NE(tk::test::DiffCount(Before, Screen.Snapshot()), 0);
  EXPECT_TRUE(Handle->CancelDrag());
  Screen.Release();
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{8, 128, 44, 16}));
  Screen.MoveTo(17, 134);
  Screen.Process();
  EXPECT_EQ(tk::test::DiffCount(Before, Screen.Snapshot()), 0);
}

TEST_F(SnapPaintTest, TheReadoutFollowsTheGhostAndLeavesNoTrail) {
  for (const bool Show : {false, true}) {
    SCOPED_TRACE(Show);
    Handle->SetShowBounds(Show);
    SelectLabel();
    const std::vector<std::uint32_t> Before = Screen.Snapshot();
    DragLabelToShapesLeft();
    // Below the ghost (76..120 x 106..122 on the screen surface).
    const TRect Below = TRect::FromBounds(76, 126, 120, 20);
    int Changed = 0;
    const std::vector<std::uint32_t> Now = Screen.Snapshot();
    const int W = Screen.Surface().Width();
    for (int Y = Below.Top; Y < Below.Bottom; ++Y)
      for (int X = Below.Left; X < Below.Right; ++X)
        Changed += Before[static_cast<std::size_t>(Y * W + X)] != Now[static_cast<std::size_t>(Y * W + X)];
    if (Show)
      EXPECT_GT(Changed, 500);
    else
      EXPECT_EQ(Changed, 0);
    Screen.MoveTo(120, 200);  // it follows: the old place is clean again
    const std::vector<std::uint32_t> Moved = Screen.Snapshot();
    int Left = 0;
    for (int X = Below.Left; X < Below.Right; ++X)
      Left += Before[static_cast<std::size_t>(130 * W + X)] != Moved[static_cast<std::size_t>(130 * W + X)];
    EXPECT_EQ(Left, 0);
    Screen.Release();
    Screen.MoveTo(121, 200);
    ExpectScreenClean();
    Handle->DetachAll();
    Label1->SetBounds(8, 128, 44, 16);
    Screen.Process();
  }
}

TEST(SnapPropertiesTest, DistanceOutsideOneToThirtyTwoIsRefused) {
  tk::test::TTestScreen Screen;
  TStretchHandle H(nullptr);
  EXPECT_FALSE(H.SnapToControls());
  EXPECT_FALSE(H.ShowBounds());
  EXPECT_EQ(H.SnapDistance(), 5);
  for (const int V : {0, 33, -1}) {
    EXPECT_THROW(H.SetSnapDistance(V), ESnapRange) << V;
    EXPECT_EQ(H.SnapDistance(), 5);
  }
  H.SetSnapDistance(1);
  H.SetSnapDistance(32);
  EXPECT_EQ(H.SnapDistance(), 32);
}

}  // namespace
}  // namespace handles::test
