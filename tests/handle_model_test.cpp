// The handle's model: construction, the attached set, group bounds, carrying bounds
// over to the attached controls, stacking, the grid, the layout description, and the
// handle's answers to the window system.
//
// Sections: construction and window, attaching, a control destroyed while attached,
// carrying bounds over, stacking, grid, design mode, layout description.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <typeinfo>
#include <utility>
#include <string>

#include "toolkit/layout/ClassRegistry.h"
#include "toolkit/layout/LayoutReader.h"
#include "handle_fixture.h"

namespace handles::test {
namespace {

// The int limits drive the saturation and snapping cases, where a sum or a product would otherwise
// leave the 32-bit range.
constexpr int IntMax = std::numeric_limits<int>::max();
constexpr int IntMin = std::numeric_limits<int>::min();

using HandleModelTest = HandleTest;

// ---- construction and window

TEST_F(HandleModelTest, NewHandleHasItsConstructorValues) {
  // A handle with no owner, checked before anything is attached: a 24 by 24 box at the origin,
  // hidden, disabled, with both grid steps at 1 and no drag under way.
  TStretchHandle H(nullptr);
  EXPECT_EQ(BoundsOf(H), (TControlBounds{0, 0, 24, 24}));
  EXPECT_EQ(H.Color(), 0);
  EXPECT_EQ(H.SecondaryColor(), 8421504);
  EXPECT_FALSE(H.Locked());
  EXPECT_EQ(H.GridX(), 1);
  EXPECT_EQ(H.GridY(), 1);
  EXPECT_FALSE(H.SnapToGrid());
  EXPECT_EQ(H.DragCursor(), crDrag);
  EXPECT_FALSE(H.Enabled());
  EXPECT_FALSE(H.Visible());
  EXPECT_FALSE(H.HasAttached());
  EXPECT_EQ(H.DragZone(), zoneMove);
  EXPECT_FALSE(H.Dragging());
  EXPECT_EQ(H.DragOrigin(), (TPoint{0, 0}));
  EXPECT_TRUE(H.GhostRect().IsZero());
}

TEST_F(HandleModelTest, WindowIsTransparentAndAnswersEraseAndDialogCode) {
  TStretchHandle H(nullptr);
  // Handle() is asked for first, so the style and the message answers below come from the handle's
  // own window.
  H.Handle();
  EXPECT_NE(H.ExStyle() & WS_EX_TRANSPARENT, 0u);
  // A nonzero answer to WM_ERASEBKGND tells the window system the background is already erased;
  // with the transparent style, what lies under the handle stays visible.
  EXPECT_EQ(H.Perform(WM_ERASEBKGND, 0, 0), 1);
  // DLGC_WANTARROWS keeps the arrow keys for the handle instead of letting the dialog move focus
  // with them; the keyboard nudges depend on this.
  EXPECT_EQ(H.Perform(WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

// A program's own handle class.
class TOwnHandle : public TStretchHandle {
 public:
  using TStretchHandle::TStretchHandle;
};

// The test that leaves handles out of selections, snapshots and snapping: true for a
// handle of any class while it lives, false for every other control and for none.
TEST_F(HandleModelTest, OnlyLiveHandlesCountAsHandles) {
  // A class derived from the handle must count as a handle too, so the test cannot rest on the
  // exact type alone.
  TOwnHandle Own(Form);
  const std::pair<const TControl*, bool> Cases[] = {
      {Handle, true}, {&Own, true},     {Label1, false}, {Shape1, false}, {Panel1, false},
      {Edit1, false}, {Button1, false}, {Form, false},   {nullptr, false},
  };
  for (const auto& [C, Is] : Cases) {
    // The trace names each case by its name and dynamic type; the null case is guarded before C is
    // dereferenced.
    SCOPED_TRACE(C ? C->Name() + " " + typeid(*C).name() : std::string("none"));
    EXPECT_EQ(IsStretchHandle(C), Is);
    EXPECT_EQ(dynamic_cast<const TStretchHandle*>(C) != nullptr, Is);
  }
  // The address is kept as a number before the delete, so after it IsStretchHandle is given an
  // address whose object is gone; it has to answer false from the handles' own list of live
  // handles, without reading the object.
  auto* Gone = new TStretchHandle(nullptr);
  const auto GoneAt = reinterpret_cast<std::uintptr_t>(static_cast<const TControl*>(Gone));
  EXPECT_TRUE(IsStretchHandle(Gone));
  delete Gone;
  EXPECT_FALSE(IsStretchHandle(reinterpret_cast<const TControl*>(GoneAt)));
}

// A handle held by a static object made before any handle goes after the other
// statics of the program, the handles' own list among them.
TEST(HandleLifetimeDeathTest, AHandleHeldByAStaticObjectLeavesSafelyAtExit) {
  // The threadsafe style runs the death test in a freshly started child, so the static below is
  // built in a process where no handle has been made yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Held is constructed before the handle it receives, so at std::exit it is destroyed after the
  // statics made later. Exit code 7 is seen only if those destructors finish; a crash there would
  // end the child by a signal instead.
  EXPECT_EXIT(
      {
        static std::unique_ptr<TStretchHandle> Held;
        Held = std::make_unique<TStretchHandle>(nullptr);
        std::exit(Held ? 7 : 0);
      },
      ::testing::ExitedWithCode(7), "");
}

// ---- attaching

TEST_F(HandleModelTest, AttachingFirstControlEnclosesItAndTakesCaptureAndFocus) {
  // Label1 sits at 8,128 and is 44 by 16, so the frame starts 2 pixels before it and ends 3 after:
  // 8-2=6, 128-2=126, 44+5=49, 16+5=21.
  Handle->AttachControl(Label1);
  EXPECT_EQ(Handle->Parent(), Form);
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{6, 126, 49, 21}));
  EXPECT_TRUE(Handle->Visible());
  EXPECT_TRUE(Handle->Enabled());
  // The handle becomes the form's last child, the uppermost one, so it lies over the control it
  // frames.
  EXPECT_EQ(Form->Controls(Form->ControlCount() - 1), Handle);
  EXPECT_EQ(GetCapture(), Handle->Handle());
  EXPECT_TRUE(Handle->Focused());
  EXPECT_EQ(Handle->DragZone(), zoneMove);
  EXPECT_TRUE(Handle->GhostRect().IsZero());
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{8, 128, 44, 16}));
}

TEST_F(HandleModelTest, AttachingMoreGrowsToTheUnionWithoutMovingAnything) {
  Handle->AttachControl(Label1);
  Handle->AttachControl(Shape1);
  // The frame is the union of the members plus the same margins. Shape1 ends at 80+169=249 and
  // 224+41=265, so the width is 249-8+5=246 and the height is 265-128+5=142.
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{6, 126, 246, 142}));
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{8, 128, 44, 16}));
  EXPECT_EQ(BoundsOf(*Shape1), (TControlBounds{80, 224, 169, 41}));
  EXPECT_EQ(Handle->AttachedControls(), (std::vector<TControl*>{Label1, Shape1}));
}

// Edit1 has Panel1 as its parent, so it cannot join Label1. The set is replaced, the lock is
// dropped and the handle moves to Panel1. By the same margins Edit1 is at 16,72, 121 by 24.
TEST_F(HandleModelTest, ControlOfAnotherParentReplacesTheLockedSet) {
  Handle->AttachControl(Label1);
  Handle->SetLocked(true);
  Handle->AttachControl(Edit1);
  EXPECT_EQ(Handle->AttachedControls(), std::vector<TControl*>{Edit1});
  EXPECT_FALSE(Handle->Locked());
  EXPECT_EQ(Handle->Parent(), Panel1);
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{14, 70, 126, 29}));
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{8, 128, 44, 16}));
}

// With the same parent the lock does not stop attaching; it only stops changes to bounds and
// order.
TEST_F(HandleModelTest, AttachingWhileLockedStillGrowsAndKeepsTheLock) {
  Handle->AttachControl(Label1);
  Handle->SetLocked(true);
  Handle->AttachControl(Shape1);
  EXPECT_TRUE(Handle->Locked());
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{6, 126, 246, 142}));
  EXPECT_EQ(Handle->AttachedControls().size(), 2u);
}

TEST_F(HandleModelTest, AttachingAMemberAgainChangesNothingAtAll) {
  Handle->AttachControl(Label1);
  Handle->AttachControl(Button1);
  Button1->BringToFront();  // the handle is no longer uppermost
  Panel1->SetFocus();
  ReleaseCapture();
  // The form's child order is taken before the second attach of Label1, to show that the handle is
  // not raised again.
  const std::vector<TControl*> Order = [&] {
    std::vector<TControl*> V;
    for (int I = 0; I < Form->ControlCount(); ++I) V.push_back(Form->Controls(I));
    return V;
  }();

  // A member attached again must not raise the handle, take the focus back from Panel1, or capture
  // the mouse.
  Handle->AttachControl(Label1);

  for (int I = 0; I < Form->ControlCount(); ++I) EXPECT_EQ(Form->Controls(I), Order[I]);
  EXPECT_TRUE(Panel1->Focused());
  EXPECT_EQ(GetCapture(), NullWindow);
  EXPECT_EQ(Handle->AttachedControls().size(), 2u);
}

// Arguments that must leave everything as it was: none, a stretch handle (itself or
// another: carrying bounds over to a handle would recurse), a control without parent.
TEST_F(HandleModelTest, UselessArgumentsAreIgnored) {
  // Other is a second handle with a parent, and Orphan is a control with none; neither may join
  // the set or move the frame.
  TStretchHandle Other(Form);
  Other.SetParent(Form);
  TShape Orphan(nullptr);
  Handle->AttachControl(Label1);
  const TControlBounds Before = BoundsOf(*Handle);
  for (TControl* Arg : std::vector<TControl*>{nullptr, Handle, &Other, &Orphan}) {
    Handle->AttachControl(Arg);
    EXPECT_EQ(Handle->AttachedControls(), std::vector<TControl*>{Label1});
    EXPECT_EQ(BoundsOf(*Handle), Before);
    EXPECT_EQ(Handle->Parent(), Form);
  }
  // On an empty set as well: nothing is shown.
  Handle->DetachAll();
  Handle->AttachControl(&Other);
  EXPECT_FALSE(Handle->Visible());
  EXPECT_EQ(Handle->Parent(), nullptr);
}

// A form is refused with EBadChild before any state is touched, so the set, the frame, the lock
// and the parent all stay as they were.
TEST_F(HandleModelTest, FormIsRefusedBeforeAnythingChanges) {
  Handle->AttachControl(Label1);
  Handle->SetLocked(true);
  try {
    Handle->AttachControl(Form);
    FAIL() << "no EBadChild";
  } catch (const EBadChild& E) {
    EXPECT_EQ(E.Message(), "Handles can not be attached to a Form!");
  }
  EXPECT_EQ(Handle->AttachedControls(), std::vector<TControl*>{Label1});
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{6, 126, 49, 21}));
  EXPECT_TRUE(Handle->Locked());
  EXPECT_TRUE(Handle->Visible());
  EXPECT_EQ(Handle->Parent(), Form);
}

TEST_F(HandleModelTest, DetachAllLeavesAHiddenIdleHandleAndTheControls) {
  Handle->AttachControl(Label1);
  Handle->SetLocked(true);
  Handle->DetachAll();
  // DetachAll keeps the last position, 6,126, but returns to the constructor's 24 by 24 size, and
  // drops the parent.
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{6, 126, 24, 24}));
  EXPECT_FALSE(Handle->Visible());
  EXPECT_FALSE(Handle->Enabled());
  EXPECT_EQ(Handle->Parent(), nullptr);
  EXPECT_FALSE(Handle->Locked());
  EXPECT_FALSE(Handle->HasAttached());
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{8, 128, 44, 16}));
}

// ---- a control destroyed while attached

TEST_F(HandleModelTest, DestroyedMemberLeavesTheSetAndTheHandleClosesIn) {
  Handle->AttachControl(Label1);
  Handle->AttachControl(Shape1);
  // Deleting a member tells the handle, which shrinks back to Label1's frame, 6,126,49,21.
  delete Shape1;
  EXPECT_EQ(Handle->AttachedControls(), std::vector<TControl*>{Label1});
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{6, 126, 49, 21}));
  // The handle still carries changes over to the one that is left, and only to it.
  Handle->SetBounds(16, 136, 59, 31);
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{18, 138, 54, 26}));
}

TEST_F(HandleModelTest, DestroyingTheLastMemberHidesTheHandle) {
  Handle->AttachControl(Edit1);
  // Once the last member is gone the handle hides and leaves its parent, as DetachAll does.
  delete Edit1;
  EXPECT_FALSE(Handle->HasAttached());
  EXPECT_FALSE(Handle->Visible());
  EXPECT_FALSE(Handle->Enabled());
  EXPECT_EQ(Handle->Parent(), nullptr);
  Screen.Process();  // paints without touching the destroyed control
}

// The panel destroys its children front-most first, so both orders are covered: the
// handle in front of its member, and the member (which then detaches the handle) in
// front. Either way the handle hears its parent going first, lets the members go and
// stays with its owner.
TEST_F(HandleModelTest, DestroyingTheParentOfHandleAndMemberIsSafe) {
  Handle->AttachControl(Edit1);
  ASSERT_EQ(Handle->Parent(), Panel1);
  ASSERT_EQ(Panel1->Controls(Panel1->ControlCount() - 1), Handle);
  ASSERT_NE(Screen.Pixel(292, 172), Screen.Pixel(600, 400));  // Edit1's field, bare form
  // Owned and the edit's alive token are taken before the panel goes, so the loss of exactly the
  // panel and the edit can be counted, and the edit's end confirmed.
  const int Owned = Form->ComponentCount();
  const auto EditAlive = Edit1->AliveToken();
  delete Panel1;
  EXPECT_TRUE(EditAlive.expired());
  EXPECT_EQ(Form->ComponentCount(), Owned - 2);  // the panel and the edit
  EXPECT_FALSE(Handle->HasAttached());
  EXPECT_EQ(Handle->Parent(), nullptr);
  EXPECT_FALSE(Handle->Visible());
  Screen.Process();
  // After the repaint, the point where Edit1's field was shows the bare form, so nothing of the
  // edit or the handle is left on screen.
  EXPECT_EQ(Screen.Pixel(292, 172), Screen.Pixel(600, 400));
  ExpectScreenClean();
  // The handle that stayed is whole: it takes a control again.
  Handle->AttachControl(Label1);
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{6, 126, 49, 21}));
}

TEST_F(HandleModelTest, DestroyingTheParentMemberFirstDetachesTheHandle) {
  Handle->AttachControl(Edit1);
  // Brought to the front, Edit1 is destroyed first by the panel, and its removal detaches the
  // handle before the panel's own end reaches it.
  Edit1->BringToFront();
  delete Panel1;
  EXPECT_FALSE(Handle->HasAttached());
  EXPECT_EQ(Handle->Parent(), nullptr);
  Screen.Process();
}

TEST_F(HandleModelTest, DestroyingTheHandleFirstLeavesTheControlsAlone) {
  Handle->AttachControl(Label1);
  // The handle goes first; Label1 keeps its bounds, and its later SetBounds must not reach the
  // deleted handle.
  delete Handle;
  Handle = nullptr;
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{8, 128, 44, 16}));
  Label1->SetBounds(1, 2, 3, 4);
}

// ---- carrying bounds over

TEST_F(HandleModelTest, SetBoundsMovesAndResizesTheControlsByTheSameAmounts) {
  Handle->AttachControl(Label1);
  // Each field of the handle changes by 10 (6 to 16, 126 to 136, 49 to 59, 21 to 31), and the
  // label changes by the same amounts: 18,138, 54 by 26.
  Handle->SetBounds(16, 136, 59, 31);
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{18, 138, 54, 26}));
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{16, 136, 59, 31}));
}

TEST_F(HandleModelTest, WiderHandleWidensEveryMemberKeepingItsOffset) {
  Handle->AttachControl(Label1);
  Handle->AttachControl(Shape1);
  // The width grows by 20, from 246 to 266. Each member's width grows by the same 20 (44 to 64,
  // 169 to 189) while its left edge stays, so resizing adds a delta and does not scale.
  Handle->SetWidth(Handle->Width() + 20);
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{8, 128, 64, 16}));
  EXPECT_EQ(BoundsOf(*Shape1), (TControlBounds{80, 224, 189, 41}));
}

// While locked, every bounds setter leaves both the frame and the member untouched.
TEST_F(HandleModelTest, LockedHandleChangesNothingThroughAnySetter) {
  Handle->AttachControl(Label1);
  Handle->SetLocked(true);
  Handle->SetBounds(16, 136, 59, 31);
  Handle->SetLeft(0);
  Handle->SetTop(0);
  Handle->SetWidth(100);
  Handle->SetHeight(100);
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{6, 126, 49, 21}));
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{8, 128, 44, 16}));
}

// Sums beyond 32 bits saturate instead of wrapping round.
TEST_F(HandleModelTest, ExtremeBoundsSaturate) {
  Handle->AttachControl(Label1);
  // The left delta is IntMax-6, so the label's left 8+(IntMax-6) would pass IntMax and stops
  // there. The top gives 128+(IntMin-126)=IntMin+2, and the width 44+(IntMax-49)=IntMax-5.
  Handle->SetBounds(IntMax, IntMin, IntMax, 21);
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{IntMax, IntMin + 2, IntMax - 5, 16}));
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{IntMax, IntMin, IntMax, 21}));

  TShape Far(Form);
  Far.SetParent(Form);
  // The margins run over the limits here: IntMax-1-2=IntMax-3 fits, but IntMin-2 stops at IntMin,
  // and the width and height plus 5 stop at IntMax.
  Far.SetBounds(IntMax - 1, IntMin, IntMax, IntMax);
  Handle->DetachAll();
  Handle->AttachControl(&Far);
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{IntMax - 3, IntMin, IntMax, IntMax}));
}

// ---- stacking

std::vector<TControl*> WindowedChildren(TWinControl* P) {
  // Only windowed children are kept, in the parent's order from back to front, since the stacking
  // below reorders windows.
  std::vector<TControl*> V;
  for (int I = 0; I < P->ControlCount(); ++I)
    if (dynamic_cast<TWinControl*>(P->Controls(I))) V.push_back(P->Controls(I));
  return V;
}

TEST_F(HandleModelTest, SendToBackLowersTheLastAttachedFurthest) {
  TLogging<TButton> Other(Form);
  Other.SetParent(Form);
  Handle->AttachControl(Panel1);
  Handle->AttachControl(Button1);
  Other.SetFocus();
  Handle->SendAttachedToBack();
  // Panel1 and then Button1 go to the back in the order attached, so the last one attached ends
  // furthest back. The handle stays on top and takes the focus from Other.
  EXPECT_EQ(WindowedChildren(Form), (std::vector<TControl*>{Button1, Panel1, &Other, Handle}));
  EXPECT_TRUE(Handle->Focused());
}

TEST_F(HandleModelTest, BringToFrontRaisesTheMembersBelowTheHandle) {
  TLogging<TButton> Other(Form);
  Other.SetParent(Form);
  Handle->AttachControl(Button1);
  Handle->AttachControl(Panel1);
  Other.SetFocus();
  Handle->BringAttachedToFront();
  // The members rise in the order attached and land just below the handle, which stays uppermost
  // and takes the focus.
  EXPECT_EQ(WindowedChildren(Form), (std::vector<TControl*>{&Other, Button1, Panel1, Handle}));
  EXPECT_TRUE(Handle->Focused());
}

TEST_F(HandleModelTest, StackingDoesNothingWhenEmptyOrLocked) {
  Handle->AttachControl(Panel1);
  Handle->AttachControl(Button1);
  Handle->SetLocked(true);
  Panel1->BringToFront();
  Button1->SetFocus();
  // While locked, both restacks keep the order, and the focus stays with Button1.
  const auto Before = WindowedChildren(Form);
  Handle->SendAttachedToBack();
  Handle->BringAttachedToFront();
  EXPECT_EQ(WindowedChildren(Form), Before);
  EXPECT_TRUE(Button1->Focused());

  Handle->DetachAll();
  // With nothing attached, the restacks change no order and give the handle no parent.
  const auto Empty = WindowedChildren(Form);
  Handle->SendAttachedToBack();
  Handle->BringAttachedToFront();
  EXPECT_EQ(WindowedChildren(Form), Empty);
  EXPECT_EQ(Handle->Parent(), nullptr);
}

// ---- grid

struct SnapCase {
  int Grid;
  int Value;
  int Snapped;
};

// gtest uses PrintTo to show a failing case as its step, its input and the expected result.
void PrintTo(const SnapCase& C, std::ostream* Os) {
  *Os << "step " << C.Grid << ": " << C.Value << " -> " << C.Snapped;
}

class SnapTest : public HandleTest, public ::testing::WithParamInterface<SnapCase> {};

TEST_P(SnapTest, TruncatesTowardZeroToTheStep) {
  const SnapCase C = GetParam();
  Handle->SetGridX(C.Grid);
  Handle->SetGridY(C.Grid);
  // Snapping truncates toward zero: 13/8=1 gives 8, -13/8=-1 gives -8, and -5 gives 0. With step
  // 3, IntMin/3 truncates to -715827882, and times 3 that is IntMin+2. IntMin is a multiple of 32,
  // so with step 32 it stays.
  EXPECT_EQ(Handle->SnapX(C.Value), C.Snapped);
  EXPECT_EQ(Handle->SnapY(C.Value), C.Snapped);
}

INSTANTIATE_TEST_SUITE_P(Steps, SnapTest,
                         ::testing::Values(SnapCase{8, 13, 8}, SnapCase{8, 16, 16}, SnapCase{8, 7, 0},
                                           SnapCase{8, -5, 0}, SnapCase{8, -13, -8}, SnapCase{8, -20, -16},
                                           SnapCase{1, 13, 13}, SnapCase{1, -13, -13},
                                           SnapCase{32, IntMax, IntMax / 32 * 32},
                                           SnapCase{32, IntMin, IntMin}, SnapCase{3, IntMin, IntMin + 2}));

TEST_F(HandleModelTest, SnapToGridReadsEitherStepAndWritesBoth) {
  Handle->SetGridX(1);
  Handle->SetGridY(2);
  // SnapToGrid reports true because GridY is 2, even though GridX is 1.
  EXPECT_TRUE(Handle->SnapToGrid());
  Handle->SetSnapToGrid(false);
  EXPECT_EQ(Handle->GridX(), 1);
  EXPECT_EQ(Handle->GridY(), 1);
  EXPECT_FALSE(Handle->SnapToGrid());
  Handle->SetSnapToGrid(true);
  EXPECT_EQ(Handle->GridX(), 8);
  EXPECT_EQ(Handle->GridY(), 8);
}

TEST_F(HandleModelTest, GridStepsOutsideOneToThirtyTwoAreRefusedUnchanged) {
  Handle->SetGridX(5);
  Handle->SetGridY(6);
  // The values 256 and 264 leave 0 and 8 in their low byte; they are refused all the same. Each
  // refusal leaves both steps as they were.
  for (const int Bad : {0, -1, 33, 256, 264, IntMin, IntMax}) {
    EXPECT_THROW(Handle->SetGridX(Bad), EGridRange) << Bad;
    EXPECT_THROW(Handle->SetGridY(Bad), EGridRange) << Bad;
    EXPECT_EQ(Handle->GridX(), 5);
    EXPECT_EQ(Handle->GridY(), 6);
  }
  // The range ends, 32 and 1, are accepted.
  Handle->SetGridX(32);
  Handle->SetGridY(1);
  EXPECT_EQ(Handle->GridX(), 32);
  EXPECT_EQ(Handle->GridY(), 1);
}

// ---- design mode

TEST_F(HandleModelTest, DesignModeKeepsTheFixedSizeAndLeavesTheControlsAlone) {
  Handle->AttachControl(Label1);
  Handle->SetDesigning(true);
  // In design mode only the position is taken; the size stays 24 by 24 and the member does not
  // move.
  Handle->SetBounds(100, 50, 300, 200);
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{100, 50, 24, 24}));
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{8, 128, 44, 16}));
  EXPECT_TRUE(Handle->Visible());

  Handle->SetVisible(false);
  // A SetBounds in design mode does not show a hidden handle again.
  Handle->SetBounds(1, 2, 3, 4);
  EXPECT_FALSE(Handle->Visible());
}

TEST_F(HandleModelTest, DesignModeAttachSetsBoundsButTakesNoCaptureNorFocus) {
  Button1->SetFocus();
  ReleaseCapture();
  Handle->SetDesigning(true);
  // The frame is still set from the control, but the earlier focus and the empty capture are left
  // alone.
  Handle->AttachControl(Label1);
  EXPECT_EQ(BoundsOf(*Handle), (TControlBounds{6, 126, 49, 21}));
  EXPECT_EQ(GetCapture(), NullWindow);
  EXPECT_TRUE(Button1->Focused());
}

// ---- layout description

class HandleLayoutTest : public HandleTest {
 protected:
  void SetUp() override {
    HandleTest::SetUp();
    RegisterHandlesClasses();
    RegisterHandlesClasses();  // harmless twice
  }
  // Body is wrapped in a one-line form description holding a handle named H1. The result is null
  // when no H1 of the handle's class was read.
  TStretchHandle* Read(const std::string& Body) {
    ReadLayout(*Form, "TForm Form1 { TStretchHandle H1 { " + Body + " } }");
    return dynamic_cast<TStretchHandle*>(Form->FindComponent("H1"));
  }
};

TEST_F(HandleLayoutTest, PropertiesLeftOutKeepTheConstructorValues) {
  TStretchHandle* H = Read("");
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(H->GridX(), 1);
  EXPECT_EQ(H->GridY(), 1);
  EXPECT_FALSE(H->Enabled());
  EXPECT_FALSE(H->Visible());
  EXPECT_EQ(H->SecondaryColor(), 8421504);
}

TEST_F(HandleLayoutTest, SnapToGridAfterTheStepsWins) {
  TStretchHandle* H = Read("GridX = 4 GridY = 2 SnapToGrid = true");
  EXPECT_EQ(H->GridX(), 8);
  EXPECT_EQ(H->GridY(), 8);
  // H is deleted so that the next read finds no H1 already on the form.
  delete H;
  H = Read("GridX = 4 GridY = 32");
  EXPECT_EQ(H->GridX(), 4);
  EXPECT_EQ(H->GridY(), 32);
}

TEST_F(HandleLayoutTest, PublishedPropertiesReachTheHandle) {
  TStretchHandle* H = Read(
      "Color = clRed SecondaryColor = 0x00FF00 Locked = true DragCursor = crNoDrop "
      "Enabled = true Visible = true Hint = \"grab\" ShowHint = true ParentShowHint = false");
  EXPECT_EQ(H->Color(), clRed);
  EXPECT_EQ(H->TControl::Color(), clBtnFace);  // the control's own colour is not the squares'
  EXPECT_EQ(H->SecondaryColor(), 0x00FF00);
  EXPECT_TRUE(H->Locked());
  EXPECT_EQ(H->DragCursor(), crNoDrop);
  EXPECT_TRUE(H->Enabled());
  EXPECT_TRUE(H->Visible());
  EXPECT_EQ(H->Hint(), "grab");
  EXPECT_TRUE(H->ShowHint());
  EXPECT_FALSE(H->ParentShowHint());
}

// The handle's own published properties as a description names them: kind, range
// where it is not the default, whether the arrangement keeps them; then the ones it
// takes from the control classes.
TEST_F(HandleLayoutTest, EveryPublishedNameIsKnown) {
  const tk::TClassInfo* Info = TClassRegistry::Instance().Find("TStretchHandle");
  ASSERT_NE(Info, nullptr);
  using K = tk::TValueKind;
  // The expected ranges are held as 64-bit values, so the colours' upper bound, 0xFFFFFFFF, fits
  // beside the signed 32-bit minimum.
  constexpr std::int64_t I32Min = -2147483648LL, I32Max = 2147483647LL;
  const struct {
    const char* Name;
    K Kind;
    std::int64_t Min, Max;
    bool Hex, Arranged;
  } Own[] = {
      // A colour is written as 32 bits, with or without a sign.
      {"Color", K::Integer, I32Min, 0xFFFFFFFFLL, true, false},
      {"SecondaryColor", K::Integer, I32Min, 0xFFFFFFFFLL, true, false},
      {"Locked", K::Boolean, I32Min, I32Max, false, false},
      {"GridX", K::Integer, I32Min, I32Max, false, false},
      {"GridY", K::Integer, I32Min, I32Max, false, false},
      {"SnapToGrid", K::Boolean, I32Min, I32Max, false, false},
      {"SnapToControls", K::Boolean, I32Min, I32Max, false, true},
      {"SnapDistance", K::Integer, I32Min, I32Max, false, false},
      {"ShowBounds", K::Boolean, I32Min, I32Max, false, true},
      {"ClampToParent", K::Boolean, I32Min, I32Max, false, false},
      {"DragCursor", K::Integer, -32768, 32767, false, false},
  };
  for (const auto& E : Own) {
    SCOPED_TRACE(E.Name);
    const tk::TPropertyInfo* P = Info->FindProperty(E.Name);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->Kind, E.Kind);
    // Min and Max are compared for integer properties only; for the others the loop checks Hex and
    // Arranged alone.
    if (E.Kind == K::Integer) {
      EXPECT_EQ(P->Min, E.Min);
      EXPECT_EQ(P->Max, E.Max);
    }
    EXPECT_EQ(P->Hex, E.Hex);
    EXPECT_EQ(P->Arranged, E.Arranged);
  }
  // The inherited names are only required to be known, with no check of their kind or range.
  for (const char* Name : {"Enabled", "Visible", "Hint", "ParentShowHint", "ShowHint", "PopupMenu", "OnClick",
                           "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnKeyDown", "OnKeyUp",
                           "OnKeyPress", "Left", "Top", "Width", "Height", "Cursor", "Tag", "HelpType",
                           "HelpKeyword", "HelpContext"})
    EXPECT_NE(Info->FindProperty(Name), nullptr) << Name;
}

// The help properties every control carries: left out they keep their defaults, named
// they reach the control, and a help type is one of the two names.
TEST_F(HandleLayoutTest, HelpPropertiesReachTheHandle) {
  TStretchHandle* H = Read("");
  EXPECT_EQ(H->HelpType(), tk::THelpType::htContext);
  EXPECT_EQ(H->HelpKeyword(), "");
  EXPECT_EQ(H->HelpContext(), 0);
  delete H;
  H = Read("HelpType = htKeyword HelpKeyword = \"moving\" HelpContext = -7");
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(H->HelpType(), tk::THelpType::htKeyword);
  EXPECT_EQ(H->HelpKeyword(), "moving");
  EXPECT_EQ(H->HelpContext(), -7);
  delete H;
  // The bad bodies are an unknown name for the help type, a number where a name is needed, a
  // string for an integer, an integer for a string, and a value one past the 32-bit maximum. Each
  // fails the read, and no H1 is left on the form.
  for (const char* Body : {"HelpType = htNone", "HelpType = 1", "HelpContext = \"x\"", "HelpKeyword = 3",
                           "HelpContext = 2147483648"}) {
    EXPECT_THROW(Read(Body), ELayoutError) << Body;
    EXPECT_EQ(Form->FindComponent("H1"), nullptr) << Body;
  }
}

TEST_F(HandleLayoutTest, SnappingAndReadoutPropertiesReachTheHandle) {
  TStretchHandle* H = Read("SnapToControls = true SnapDistance = 12 ShowBounds = true");
  EXPECT_TRUE(H->SnapToControls());
  EXPECT_EQ(H->SnapDistance(), 12);
  EXPECT_TRUE(H->ShowBounds());
  delete H;
  // Both 0 and 33 are refused for SnapDistance, as the read of 12 above is accepted.
  for (const char* Body : {"SnapDistance = 0", "SnapDistance = 33"}) {
    EXPECT_THROW(Read(Body), ELayoutError) << Body;
    EXPECT_EQ(Form->FindComponent("H1"), nullptr) << Body;
  }
}

TEST_F(HandleLayoutTest, GridStepOutOfRangeFailsTheDescription) {
  for (const char* Body : {"GridX = 0", "GridY = 33", "GridX = -8"}) {
    try {
      Read(Body);
      ADD_FAILURE() << Body << " was accepted";
    } catch (const ELayoutError& E) {
      // The first five characters of Body are the property's name, so the reason must name GridX
      // or GridY; the line is 1 because the whole description is one line.
      EXPECT_NE(E.Reason().find(std::string(Body).substr(0, 5)), std::string::npos) << E.what();
      EXPECT_EQ(E.Line(), 1);
    }
    EXPECT_EQ(Form->FindComponent("H1"), nullptr) << Body;
  }
}

}  // namespace
}  // namespace handles::test
