// The arrange commands: their geometry as tables of worked cases, then the handle
// applying them (one step of the history, the selection kept and framed again, the grid
// left out, refused when locked or short of controls, safe against hostile members).
//
// Sections: geometry, the handle.
#include <iterator>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "handle_fixture.h"
#include "handles/geometry/HandleArrange.h"
#include "handles/handle/HandleHistory.h"

namespace handles {

// Found by the test framework next to the type.
void PrintTo(const TControlBounds& B, std::ostream* Os) {
  *Os << "(" << B.Left << "," << B.Top << "," << B.Width << "," << B.Height << ")";
}

namespace test {
namespace {

using C = TArrangeCommand;
using TList = std::vector<TControlBounds>;
constexpr int IntMax = std::numeric_limits<int>::max();

// ---------------------------------------------------------------- geometry

struct TArrangeCase {
  const char* Name;
  C Command;
  TList Members;
  TList Expected;
  geometry::TSize64 Client{400, 300};
};

class ArrangeTable : public ::testing::TestWithParam<TArrangeCase> {};

TEST_P(ArrangeTable, GivesTheWorkedResult) {
  const TArrangeCase& T = GetParam();
  EXPECT_EQ(geometry::ArrangeBounds(T.Command, T.Members, T.Client), T.Expected);
}

// Two controls, A (10, 20, 30, 40) and B (50, 5, 20, 10): the box is 10..70 across and
// 5..60 down.
const TList Two{{10, 20, 30, 40}, {50, 5, 20, 10}};

INSTANTIATE_TEST_SUITE_P(
    Align, ArrangeTable,
    ::testing::Values(
        TArrangeCase{"Lefts", C::acAlignLefts, Two, {{10, 20, 30, 40}, {10, 5, 20, 10}}},
        TArrangeCase{"Rights", C::acAlignRights, Two, {{40, 20, 30, 40}, {50, 5, 20, 10}}},
        // Box centre 10 + 60 / 2 = 40.
        TArrangeCase{"HorzCentres", C::acAlignHorzCentres, Two, {{25, 20, 30, 40}, {30, 5, 20, 10}}},
        TArrangeCase{"Tops", C::acAlignTops, Two, {{10, 5, 30, 40}, {50, 5, 20, 10}}},
        TArrangeCase{"Bottoms", C::acAlignBottoms, Two, {{10, 20, 30, 40}, {50, 50, 20, 10}}},
        // Box middle 5 + 55 / 2 rounded down = 32.
        TArrangeCase{"VertCentres", C::acAlignVertCentres, Two, {{10, 12, 30, 40}, {50, 27, 20, 10}}},
        // Odd sizes: half the width rounded down on both sides of the sum.
        TArrangeCase{"OddCentres", C::acAlignHorzCentres, {{0, 0, 5, 5}, {10, 0, 4, 4}}, {{5, 0, 5, 5}, {5, 0, 4, 4}}},
        TArrangeCase{"ThreeLefts", C::acAlignLefts, {{30, 0, 1, 1}, {-7, 1, 2, 2}, {12, 2, 3, 3}},
                     {{-7, 0, 1, 1}, {-7, 1, 2, 2}, {-7, 2, 3, 3}}},
        // Right edges beyond the 32-bit range: computed whole, clamped once at the end.
        TArrangeCase{"RightsClamped", C::acAlignRights, {{IntMax, 0, 100, 1}, {0, 0, 10, 1}},
                     {{IntMax, 0, 100, 1}, {IntMax, 0, 10, 1}}},
        TArrangeCase{"OneIsNotEnough", C::acAlignLefts, {{10, 20, 30, 40}}, {{10, 20, 30, 40}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

INSTANTIATE_TEST_SUITE_P(
    Centre, ArrangeTable,
    ::testing::Values(
        // The box (60 wide) to (400 - 60) / 2 = 170: everything 160 to the right.
        TArrangeCase{"Across", C::acCentreHorz, Two, {{170, 20, 30, 40}, {210, 5, 20, 10}}},
        // The box (55 high) to (300 - 55) / 2 rounded down = 122: everything 117 down.
        TArrangeCase{"Down", C::acCentreVert, Two, {{10, 137, 30, 40}, {50, 122, 20, 10}}},
        TArrangeCase{"One", C::acCentreHorz, {{0, 7, 100, 10}}, {{150, 7, 100, 10}}},
        // Wider than the client: (50 - 61) / 2 rounded down is -6.
        TArrangeCase{"WiderThanClient", C::acCentreHorz, {{3, 0, 61, 10}}, {{-6, 0, 61, 10}}, {50, 50}},
        TArrangeCase{"None", C::acCentreVert, {}, {}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

INSTANTIATE_TEST_SUITE_P(
    Space, ArrangeTable,
    ::testing::Values(
        // Ordered A, C, B: F = 110 - 0 - 40 = 70, two gaps of 35.
        TArrangeCase{"Three", C::acSpaceHorz, {{0, 0, 10, 10}, {100, 5, 10, 10}, {30, 9, 20, 10}},
                     {{0, 0, 10, 10}, {100, 5, 10, 10}, {45, 9, 20, 10}}},
        // F = 70 over three gaps: 23 each and one pixel more for the first.
        TArrangeCase{"Remainder", C::acSpaceHorz,
                     {{0, 0, 10, 10}, {31, 0, 10, 10}, {100, 0, 10, 10}, {50, 0, 10, 10}},
                     {{0, 0, 10, 10}, {34, 0, 10, 10}, {100, 0, 10, 10}, {67, 0, 10, 10}}},
        // F = 91 - 150 = -59: gaps of -30 rounded down, the first one -29.
        TArrangeCase{"NegativeFree", C::acSpaceHorz, {{0, 0, 50, 1}, {10, 0, 50, 1}, {41, 0, 50, 1}},
                     {{0, 0, 50, 1}, {21, 0, 50, 1}, {41, 0, 50, 1}}},
        // Equal left edges keep the attached order: the first attached comes first.
        TArrangeCase{"TieAttachedFirst", C::acSpaceHorz, {{0, 0, 10, 1}, {0, 0, 20, 1}, {100, 0, 10, 1}},
                     {{0, 0, 10, 1}, {45, 0, 20, 1}, {100, 0, 10, 1}}},
        TArrangeCase{"TieOtherOrder", C::acSpaceHorz, {{0, 0, 20, 1}, {0, 0, 10, 1}, {100, 0, 10, 1}},
                     {{0, 0, 20, 1}, {55, 0, 10, 1}, {100, 0, 10, 1}}},
        TArrangeCase{"Down", C::acSpaceVert, {{5, 0, 1, 10}, {6, 31, 1, 10}, {7, 100, 1, 10}, {8, 50, 1, 10}},
                     {{5, 0, 1, 10}, {6, 34, 1, 10}, {7, 100, 1, 10}, {8, 67, 1, 10}}},
        TArrangeCase{"TwoAreNotEnough", C::acSpaceHorz, Two, Two}),
    [](const auto& Info) { return std::string(Info.param.Name); });

INSTANTIATE_TEST_SUITE_P(
    Size, ArrangeTable,
    ::testing::Values(
        TArrangeCase{"Width", C::acSameWidth, Two, {{10, 20, 30, 40}, {50, 5, 30, 10}}},
        TArrangeCase{"Height", C::acSameHeight, Two, {{10, 20, 30, 40}, {50, 5, 20, 40}}},
        TArrangeCase{"Both", C::acSameSize, {{10, 20, 30, 40}, {50, 5, 20, 10}, {-3, -4, 0, 7}},
                     {{10, 20, 30, 40}, {50, 5, 30, 40}, {-3, -4, 30, 40}}},
        TArrangeCase{"OneIsNotEnough", C::acSameSize, {{50, 5, 20, 10}}, {{50, 5, 20, 10}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ArrangeMinimumTest, EachCommandNeedsItsCount) {
  // In the commands' order: six alignments, two centrings, two spacings, three sizes.
  constexpr int Needs[ArrangeCommandCount] = {2, 2, 2, 2, 2, 2, 1, 1, 3, 3, 2, 2, 2};
  for (int I = 0; I < ArrangeCommandCount; ++I) EXPECT_EQ(ArrangeMinimum(static_cast<C>(I)), Needs[I]) << I;
}

// ---------------------------------------------------------------- the handle

class HandleArrangeTest : public HandleTest {
 protected:
  void SetUp() override {
    HandleTest::SetUp();
    History = std::make_unique<THandleHistory>(nullptr);
    History->SetHandle(Handle);
  }
  void TearDown() override { History.reset(); }

  std::vector<TControl*> Members() const { return {Label1, Shape1, Button1, Panel1}; }
  void AttachAll() {
    for (TControl* M : Members()) Handle->AttachControl(M);
  }
  TList BoundsNow() const {
    TList Out;
    for (const TControl* M : Members()) Out.push_back(BoundsOf(*M));
    return Out;
  }
  // The handle frames its members: their union, 2 out on the left and top, 3 on the
  // right and bottom.
  void ExpectFramed(const TControlBounds& Frame) { EXPECT_EQ(BoundsOf(*Handle), Frame); }

  std::unique_ptr<THandleHistory> History;
};

// Every command on four controls of the form, worked by hand: Label1 (8, 128, 44, 16),
// Shape1 (80, 224, 169, 41), Button1 (216, 24, 89, 33), Panel1 (216, 88, 185, 113); the
// box is 8..401 across (centre 204) and 24..265 down (middle 144), the client area
// 788 x 437. The result exactly (the fixture's grid of 8 left out), one step, the
// selection kept and framed again, and undo and redo putting every bound back.
struct TWorkedArrange {
  C Command;
  TList Expected;         // Label1, Shape1, Button1, Panel1
  TControlBounds Frame;   // the handle around them
};

const TWorkedArrange WorkedArranges[] = {
    {C::acAlignLefts, {{8, 128, 44, 16}, {8, 224, 169, 41}, {8, 24, 89, 33}, {8, 88, 185, 113}}, {6, 22, 190, 246}},
    // Left = 204 - Width / 2 rounded down.
    {C::acAlignHorzCentres, {{182, 128, 44, 16}, {120, 224, 169, 41}, {160, 24, 89, 33}, {112, 88, 185, 113}},
     {110, 22, 190, 246}},
    {C::acAlignRights, {{357, 128, 44, 16}, {232, 224, 169, 41}, {312, 24, 89, 33}, {216, 88, 185, 113}},
     {214, 22, 190, 246}},
    {C::acAlignTops, {{8, 24, 44, 16}, {80, 24, 169, 41}, {216, 24, 89, 33}, {216, 24, 185, 113}}, {6, 22, 398, 118}},
    // Top = 144 - Height / 2 rounded down.
    {C::acAlignVertCentres, {{8, 136, 44, 16}, {80, 124, 169, 41}, {216, 128, 89, 33}, {216, 88, 185, 113}},
     {6, 86, 398, 118}},
    {C::acAlignBottoms, {{8, 249, 44, 16}, {80, 224, 169, 41}, {216, 232, 89, 33}, {216, 152, 185, 113}},
     {6, 150, 398, 118}},
    // The box's Left becomes (788 - 393) / 2 = 197: everything 189 to the right.
    {C::acCentreHorz, {{197, 128, 44, 16}, {269, 224, 169, 41}, {405, 24, 89, 33}, {405, 88, 185, 113}},
     {195, 22, 398, 246}},
    // The box's Top becomes (437 - 241) / 2 = 98: everything 74 down.
    {C::acCentreVert, {{8, 202, 44, 16}, {80, 298, 169, 41}, {216, 98, 89, 33}, {216, 162, 185, 113}},
     {6, 96, 398, 246}},
    // Label1 and Panel1 stay; F = 401 - 8 - 487 = -94, gaps -31, -31, -32.
    {C::acSpaceHorz, {{8, 128, 44, 16}, {21, 224, 169, 41}, {159, 24, 89, 33}, {216, 88, 185, 113}},
     {6, 22, 398, 246}},
    // Top to bottom Button1, Panel1, Label1, Shape1; F = 265 - 24 - 203 = 38, gaps
    // 13, 13, 12.
    {C::acSpaceVert, {{8, 196, 44, 16}, {80, 224, 169, 41}, {216, 24, 89, 33}, {216, 70, 185, 113}},
     {6, 22, 398, 246}},
    // Label1, attached first, gives the size.
    {C::acSameWidth, {{8, 128, 44, 16}, {80, 224, 44, 41}, {216, 24, 44, 33}, {216, 88, 44, 113}}, {6, 22, 257, 246}},
    {C::acSameHeight, {{8, 128, 44, 16}, {80, 224, 169, 16}, {216, 24, 89, 16}, {216, 88, 185, 16}}, {6, 22, 398, 221}},
    {C::acSameSize, {{8, 128, 44, 16}, {80, 224, 44, 16}, {216, 24, 44, 16}, {216, 88, 44, 16}}, {6, 22, 257, 221}},
};
static_assert(std::size(WorkedArranges) == ArrangeCommandCount);

TEST_F(HandleArrangeTest, EveryCommandIsOneExactStepThatUndoRestores) {
  for (const TWorkedArrange& W : WorkedArranges) {
    SCOPED_TRACE(static_cast<int>(W.Command));
    Handle->DetachAll();
    AttachAll();
    ASSERT_TRUE(Handle->CanArrange(W.Command));
    const TList Before = BoundsNow();
    ASSERT_EQ(Before, (TList{{8, 128, 44, 16}, {80, 224, 169, 41}, {216, 24, 89, 33}, {216, 88, 185, 113}}));
    const std::size_t Steps = History->UndoCount();

    Handle->Arrange(W.Command);
    EXPECT_EQ(BoundsNow(), W.Expected);
    EXPECT_EQ(History->UndoCount(), Steps + 1);
    EXPECT_EQ(Handle->AttachedControls(), Members());
    ExpectFramed(W.Frame);

    ASSERT_TRUE(History->Undo());
    EXPECT_EQ(BoundsNow(), Before);
    ASSERT_TRUE(History->Redo());
    EXPECT_EQ(BoundsNow(), W.Expected);
    ASSERT_TRUE(History->Undo());
    EXPECT_EQ(BoundsNow(), Before);
  }
}

TEST_F(HandleArrangeTest, RefusedWithTooFewControlsOrWhileLocked) {
  // Enabled marks in the commands' order: six alignments, two centrings, two
  // spacings, three sizes.
  struct TCase {
    int Attached;
    bool Locked;
    const char* Enabled;
  };
  for (const TCase& T : {TCase{0, false, "0000000000000"}, TCase{1, false, "0000001100000"},
                         TCase{2, false, "1111111100111"}, TCase{3, false, "1111111111111"},
                         TCase{4, true, "0000000000000"}}) {
    SCOPED_TRACE(T.Attached);
    Handle->DetachAll();
    for (int I = 0; I < T.Attached; ++I) Handle->AttachControl(Members()[static_cast<std::size_t>(I)]);
    Handle->SetLocked(T.Locked);
    const TControlBounds HandleBefore = BoundsOf(*Handle);
    for (int I = 0; I < ArrangeCommandCount; ++I) {
      const auto Command = static_cast<C>(I);
      const bool Enabled = T.Enabled[I] == '1';
      EXPECT_EQ(Handle->CanArrange(Command), Enabled) << I;
      if (Enabled) continue;
      const TList Before = BoundsNow();
      Handle->Arrange(Command);
      EXPECT_EQ(BoundsNow(), Before) << I;
      EXPECT_EQ(BoundsOf(*Handle), HandleBefore) << I;
    }
    EXPECT_EQ(History->UndoCount(), 0u);
  }
}

TEST_F(HandleArrangeTest, NothingToChangeMakesNoStep) {
  Handle->AttachControl(Label1);
  Handle->AttachControl(Shape1);
  Handle->Arrange(C::acAlignLefts);
  ASSERT_EQ(History->UndoCount(), 1u);
  Handle->Arrange(C::acAlignLefts);  // already aligned
  EXPECT_EQ(History->UndoCount(), 1u);
}

// A drag in progress was framed on the old bounds: the command only ends it.
TEST_F(HandleArrangeTest, DuringADragOnlyCancelsTheDrag) {
  Handle->AttachControl(Label1);
  Handle->AttachControl(Shape1);
  PressHandle(10, 10);
  Screen.MoveTo(Handle->Left() + 40, Handle->Top() + 30);
  ASSERT_TRUE(Handle->Dragging());
  const TList Before = BoundsNow();
  Handle->Arrange(C::acAlignLefts);
  EXPECT_FALSE(Handle->Dragging());
  EXPECT_EQ(BoundsNow(), Before);
  Screen.Release();
  EXPECT_EQ(BoundsNow(), Before);
  ExpectScreenClean();
}

// A member whose SetBounds destroys another member, then one that destroys the handle:
// the rest take their results, the history records what is left, nothing dangles.
template <class Base>
class TKiller : public Base {
 public:
  using Base::Base;
  TControl* Victim = nullptr;
  void SetBounds(int L, int T, int W, int H) override {
    Base::SetBounds(L, T, W, H);
    if (Victim) delete std::exchange(Victim, nullptr);
  }
};

TEST_F(HandleArrangeTest, AMemberDestroyingAnotherOnTheWay) {
  auto* Killer = Place(new TKiller<TButton>(Form), Form, 300, 300, 50, 20);
  auto* Doomed = Place(new TButton(Form), Form, 400, 310, 30, 20);
  Killer->Victim = Doomed;
  Handle->AttachControl(Shape1);
  Handle->AttachControl(Killer);
  Handle->AttachControl(Doomed);
  Handle->Arrange(C::acAlignLefts);
  EXPECT_EQ(Killer->Left(), 80);
  EXPECT_EQ(Handle->AttachedControls(), (std::vector<TControl*>{Shape1, Killer}));
  ExpectFramed({78, 222, 174, 101});  // Shape1 and Killer at (80, 300, 50, 20)
  ASSERT_TRUE(History->Undo());
  EXPECT_EQ(Killer->Left(), 300);
}

TEST_F(HandleArrangeTest, AMemberDestroyingTheHandleOnTheWay) {
  auto* Killer = Place(new TKiller<TButton>(Form), Form, 300, 300, 50, 20);
  Handle->AttachControl(Shape1);
  Handle->AttachControl(Killer);
  Killer->Victim = Handle;
  Handle->Arrange(C::acSameWidth);
  Handle = nullptr;
  EXPECT_EQ(Killer->Width(), 169);
  EXPECT_EQ(History->Handle(), nullptr);
  Screen.Process();
}

}  // namespace
}  // namespace test
}  // namespace handles
