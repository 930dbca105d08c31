// Selection and commands on the demo form, driven as a user drives it: presses on the
// sample controls, Shift presses, rubber bands on the bare form, and the Front, Back,
// Lock and Quit buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DemoFixture.h"

namespace demo::test {
namespace {

using Controls = std::vector<TControl*>;

// Fixture helpers for the selection tests: controls looked up by component name, the form's
// children listed in their stacking order, and the colour a pixel takes when the band outline
// inverts it.
class DemoSelectionTest : public DemoTest {
 protected:
  // A component that is found but is not a TControl comes back as nullptr through the
  // dynamic_cast, so it shows up as a null entry in the selection comparisons.
  TControl* Named(const char* Name) const { return dynamic_cast<TControl*>(Form->FindComponent(Name)); }
  // Keeps the order of Names, because Selection() is compared as an ordered vector.
  Controls NamedAll(const std::vector<const char*>& Names) const {
    Controls Out;
    for (const char* N : Names) Out.push_back(Named(N));
    return Out;
  }
  // The form's children, back to front.
  Controls Stack() const {
    Controls Out;
    // Controls(0) comes first, so the list runs from the backmost child to the frontmost, and the
    // restacking tests can read both ends.
    for (int I = 0; I < Form->ControlCount(); ++I) Out.push_back(Form->Controls(I));
    return Out;
  }
  // Flips the 24 colour bits and masks off the top byte, so 0xC0C0C0 becomes 0x3F3F3F; an inverted
  // outline can then be told from the face colour it covers.
  static TColor Inverted(TColor C) { return ~C & 0xFFFFFF; }
};

// ---------------------------------------------------------------- presses

TEST_F(DemoSelectionTest, PlainPressReplacesTheSelectionUnlocksAndDragsThePressedControl) {
  ClickOn(Form->Label1, 20, 8);
  ShiftClickOn(Form->Shape1, 60, 20);
  // Locks the two-control selection, so the next plain press has a lock to clear.
  ClickOn(Form->Button4, 40, 16);
  ASSERT_TRUE(Locked());

  const TPoint P = At(Form->Memo1, 60, 40);
  // Presses without releasing, so the checks below see the state between the press and the drag.
  Screen.PressAt(P.X, P.Y);
  EXPECT_EQ(Selection(), Controls{Form->Memo1});
  EXPECT_FALSE(Locked());
  EXPECT_EQ(Form->Button4->Caption(), "Unlock");  // a press leaves the caption alone

  // The button is still held: the moves drag the memo (the first one starts the drag).
  Screen.MoveTo(P.X + 10, P.Y + 10);
  Screen.MoveTo(P.X + 40, P.Y + 40);
  Screen.Release();
  // Only the memo moves: the press replaced the selection, so Label1 and Shape1 keep their layout
  // bounds.
  EXPECT_EQ(Form->Memo1->BoundsRect(), TRect::FromBounds(32, 48, 201, 89));
  EXPECT_EQ(Form->Label1->BoundsRect(), TRect::FromBounds(8, 128, 44, 16));
  EXPECT_EQ(Form->Shape1->BoundsRect(), TRect::FromBounds(80, 224, 169, 41));
}

// One Shift-press scenario: the control pressed first, the control pressed with Shift, and the
// expected selection by name, in order; PrintTo gives gtest the case name for its messages.
struct TShiftCase {
  const char* Name;
  const char* First;
  const char* ShiftPressed;
  std::vector<const char*> Expected;
  friend void PrintTo(const TShiftCase& C, std::ostream* Os) { *Os << C.Name; }
};

class DemoShiftPressTest : public DemoSelectionTest, public ::testing::WithParamInterface<TShiftCase> {};

TEST_P(DemoShiftPressTest, ShiftPressAddsASiblingAndRestartsForAnotherParent) {
  const TShiftCase& C = GetParam();
  // Presses 6 pixels in from each control's corner, so the point lands inside even the smallest
  // sample control.
  ClickOn(Named(C.First), 6, 6);
  ShiftClickOn(Named(C.ShiftPressed), 6, 6);
  EXPECT_EQ(Selection(), NamedAll(C.Expected));
}

// Each generated test takes its case's Name, so the names must stay unique and valid as
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, DemoShiftPressTest,
    ::testing::Values(TShiftCase{"SiblingJoins", "Label1", "Shape1", {"Label1", "Shape1"}},
                      TShiftCase{"WindowedSiblingJoins", "Memo1", "Button1", {"Memo1", "Button1"}},
                      TShiftCase{"OtherParentStartsAgain", "Label1", "Edit1", {"Edit1"}},
                      TShiftCase{"ReportLabelsShareTheirBand", "QRLabel1", "QRDBText1", {"QRLabel1", "QRDBText1"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// ---------------------------------------------------------------- rubber band

struct TBandCase {
  const char* Name;
  const char* Preselected;  // nullptr: nothing
  // Where the band starts and where it is released; the ends may come in either order.
  TPoint From;
  TPoint To;
  TMouseButton Button;
  std::vector<const char*> Expected;
  friend void PrintTo(const TBandCase& C, std::ostream* Os) { *Os << C.Name; }
};

class DemoBandTest : public DemoSelectionTest, public ::testing::WithParamInterface<TBandCase> {};

TEST_P(DemoBandTest, BandSelectsTheControlsWhoseOwnRectangleLiesInside) {
  const TBandCase& C = GetParam();
  // A plain press first, so the adding and replacing cases start with something already selected.
  if (C.Preselected) ClickOn(Named(C.Preselected), 6, 6);
  Band(C.From, C.To, C.Button);
  EXPECT_EQ(Selection(), NamedAll(C.Expected));
}

constexpr auto Left = TMouseButton::mbLeft;
constexpr auto Right = TMouseButton::mbRight;
constexpr auto Middle = TMouseButton::mbMiddle;

// Label1 spans x 8 to 52 and y 128 to 144, so a band to (52, 144) takes it in and one to (51, 144)
// leaves its right edge outside; the released-outside case ends at x -10, beyond the form.
INSTANTIATE_TEST_SUITE_P(
    Cases, DemoBandTest,
    ::testing::Values(
        TBandCase{"LabelAndShapeInCreationOrder", nullptr, {0, 120}, {260, 270}, Left, {"Label1", "Shape1"}},
        TBandCase{"DraggedTheOtherWay", nullptr, {260, 270}, {0, 120}, Left, {"Label1", "Shape1"}},
        TBandCase{"EdgesOnTheBandCountAsInside", nullptr, {8, 120}, {52, 144}, Left, {"Label1"}},
        TBandCase{"OnePixelShort", nullptr, {8, 120}, {51, 144}, Left, {}},
        // Edit1 is tested by its rectangle in the panel and, having another parent,
        // replaces Label1 found before it.
        TBandCase{"ParentRelativeRectangleOfEdit", nullptr, {4, 60}, {215, 150}, Left, {"Edit1"}},
        TBandCase{"LeftBandReplaces", "Memo1", {70, 210}, {260, 270}, Left, {"Shape1"}},
        TBandCase{"RightBandAdds", "Memo1", {70, 210}, {260, 270}, Right, {"Memo1", "Shape1"}},
        TBandCase{"MiddleBandAdds", "Memo1", {70, 210}, {260, 270}, Middle, {"Memo1", "Shape1"}},
        TBandCase{"LeftBandReleasedOutsideAdds", "Shape1", {60, 150}, {-10, 100}, Left, {"Shape1", "Label1"}},
        TBandCase{"LeftBandReleasedInsideReplaces", "Shape1", {60, 150}, {0, 100}, Left, {"Label1"}},
        TBandCase{"EmptyLeftBandClears", "Memo1", {440, 370}, {780, 430}, Left, {}},
        TBandCase{"EmptyRightBandKeeps", "Memo1", {440, 370}, {780, 430}, Right, {"Memo1"}},
        // The handle's own rectangle (at its layout place) lies inside; it is skipped.
        TBandCase{"NeverTheHandle", nullptr, {0, 160}, {40, 200}, Left, {}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(DemoSelectionTest, BandOutlineInvertsTheBareFormOnlyAndErasesExactly) {
  const std::vector<std::uint32_t> Before = Screen.Snapshot();
  const TColor Face = Screen.Pixel(300, 250);
  // The press alone draws nothing; the outline first appears on a move.
  Screen.PressAt(440, 370);
  EXPECT_EQ(tk::test::DiffCount(Before, Screen.Snapshot()), 0);  // nothing drawn on the press

  // The band now runs from x 300 to 440 and from y 150 to 370: (300, 250) lies on its left edge,
  // (350, 300) inside it, and (350, 150) on its top edge, where the panel is drawn over it.
  Screen.MoveTo(300, 150);
  EXPECT_EQ(Screen.Pixel(300, 250), Inverted(Face));  // left edge on the bare form
  EXPECT_EQ(Screen.Pixel(350, 300), Face);            // the inside is left as it was
  EXPECT_EQ(Screen.Snapshot()[150 * 788 + 350], Before[150 * 788 + 350]);  // Panel1 covers the top edge

  // The band shrinks to x 100 to 440 and y 300 to 370. The old edge at x 300 must be restored, and
  // the new left edge passes (100, 330).
  Screen.MoveTo(100, 300);
  EXPECT_EQ(Screen.Pixel(300, 250), Face);  // the previous outline is gone
  EXPECT_EQ(Screen.Pixel(100, 330), Inverted(Face));
  Screen.Release();
  // Zero differing pixels: releasing erases the last outline and leaves nothing behind.
  EXPECT_EQ(tk::test::DiffCount(Before, Screen.Snapshot()), 0);
  EXPECT_TRUE(Selection().empty());
}

TEST_F(DemoSelectionTest, ReleaseAwayFromTheLastMoveLeavesTheLastOutline) {
  const TColor Face = Screen.Pixel(100, 305);
  Screen.PressAt(440, 370);
  Screen.MoveTo(100, 300);
  // A release reported at another point than the last move.
  TInputEvent Up{TInputEvent::TKind::MouseUp, 120, 310};
  // The raw event is posted straight to the backend, so no move to (120, 310) comes before the
  // release.
  Screen.Backend().Post(Up);
  Screen.Process();
  // (100, 305) lies on the left edge of the outline to (100, 300), which spans y 300 to 370. (120,
  // 340) lies on the left edge of the outline to (120, 310), and (110, 340) lies on neither.
  EXPECT_EQ(Screen.Pixel(100, 305), Inverted(Face));  // the last move's outline stays
  EXPECT_EQ(Screen.Pixel(120, 340), Inverted(Face));  // with one to the release point
  EXPECT_EQ(Screen.Pixel(110, 340), Face);
  // Nothing more follows the pointer: the band is over.
  const std::vector<std::uint32_t> After = Screen.Snapshot();
  Screen.MoveTo(200, 200);
  // After the release, a move changes no pixel.
  EXPECT_EQ(tk::test::DiffCount(After, Screen.Snapshot()), 0);
}

// ---------------------------------------------------------------- Lock

enum class TAct { Lock, ClickBareForm, PressLabel, ShiftPressLabel, ShiftPressShape, ShiftPressEdit, LeftBandLabel, RightBandLabel };

// A sequence of user gestures played in order, then the expected lock state and Button4 caption.
struct TLockCase {
  const char* Name;
  std::vector<TAct> Acts;
  bool Locked;
  const char* Caption;
  friend void PrintTo(const TLockCase& C, std::ostream* Os) { *Os << C.Name; }
};

class DemoLockTest : public DemoSelectionTest, public ::testing::WithParamInterface<TLockCase> {
 protected:
  // Maps each act to one gesture. The band from (0, 120) to (60, 150) encloses Label1 (x 8 to 52,
  // y 128 to 144) and nothing else.
  void Do(TAct A) {
    switch (A) {
      case TAct::Lock: ClickOn(Form->Button4, 40, 16); break;
      case TAct::ClickBareForm: ClickAt({600, 400}); break;
      case TAct::PressLabel: ClickOn(Form->Label1, 20, 8); break;
      case TAct::ShiftPressLabel: ShiftClickOn(Form->Label1, 20, 8); break;
      case TAct::ShiftPressShape: ShiftClickOn(Form->Shape1, 60, 20); break;
      case TAct::ShiftPressEdit: ShiftClickOn(Form->Edit1, 20, 10); break;
      case TAct::LeftBandLabel: Band({0, 120}, {60, 150}); break;
      case TAct::RightBandLabel: Band({0, 120}, {60, 150}, TMouseButton::mbRight); break;
    }
  }
};

TEST_P(DemoLockTest, LockAndItsCaption) {
  for (TAct A : GetParam().Acts) Do(A);
  EXPECT_EQ(Locked(), GetParam().Locked);
  EXPECT_EQ(Form->Button4->Caption(), GetParam().Caption);
}

using enum TAct;
// The caption can lag the state: a plain press unlocks but leaves "Unlock" showing, and a later
// Lock keeps that caption and locks again.
INSTANTIATE_TEST_SUITE_P(
    Table, DemoLockTest,
    ::testing::Values(TLockCase{"AtStart", {}, false, "Lock"},
                      TLockCase{"LockWithNothingSelected", {Lock}, true, "Unlock"},
                      TLockCase{"LockTwice", {Lock, Lock}, false, "Lock"},
                      TLockCase{"ClickOnTheBareForm", {PressLabel, Lock, ClickBareForm}, false, "Lock"},
                      TLockCase{"PlainPressUnlocksButKeepsCaption", {Lock, PressLabel}, false, "Unlock"},
                      TLockCase{"LockAgainAfterThatKeepsUnlock", {Lock, PressLabel, Lock}, true, "Unlock"},
                      TLockCase{"ShiftPressSelectsLocked", {Lock, ShiftPressLabel}, true, "Unlock"},
                      TLockCase{"ShiftPressOfASibling", {PressLabel, Lock, ShiftPressShape}, true, "Unlock"},
                      TLockCase{"ShiftPressOfAnotherParent", {PressLabel, Lock, ShiftPressEdit}, false, "Unlock"},
                      TLockCase{"LeftBandClicksTheFormFirst", {Lock, LeftBandLabel}, false, "Lock"},
                      TLockCase{"RightBandKeepsTheLock", {Lock, RightBandLabel}, true, "Unlock"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(DemoSelectionTest, LockedSelectionStaysWhereItIs) {
  ClickOn(Form->Label1, 20, 8);
  ClickOn(Form->Button4, 40, 16);
  // Shift is held so the press on the label keeps the lock; the drag must then leave the label at
  // its layout bounds.
  Screen.Hold(ssShift, true);
  const TPoint P = At(Form->Label1, 20, 8);
  Screen.Drag(P, {P.X + 40, P.Y + 40});
  Screen.Hold(ssShift, false);
  EXPECT_EQ(Form->Label1->BoundsRect(), TRect::FromBounds(8, 128, 44, 16));
}

// ---------------------------------------------------------------- Front and Back

enum class TStackEnd { Unchanged, Lowest, BelowHandle };

// Whether Memo1 is selected and locked first, the name of the button pressed (Button2 for Front,
// Button3 for Back), and where Memo1 should end up in the stack.
struct TStackCase {
  const char* Name;
  bool SelectMemo;
  bool LockFirst;
  const char* Command;
  TStackEnd Expected;
  friend void PrintTo(const TStackCase& C, std::ostream* Os) { *Os << C.Name; }
};

class DemoStackTest : public DemoSelectionTest, public ::testing::WithParamInterface<TStackCase> {};

TEST_P(DemoStackTest, FrontAndBackRestackOnlyAnUnlockedSelection) {
  const TStackCase& C = GetParam();
  if (C.SelectMemo) ClickOn(Form->Memo1, 60, 40);
  // Locks after selecting, so the lock applies to the memo selection.
  if (C.LockFirst) ClickOn(Form->Button4, 40, 16);
  // The order is taken before the command so an unchanged case can compare the whole list.
  const Controls Before = Stack();
  ClickOn(Named(C.Command), 40, 16);
  const Controls After = Stack();
  switch (C.Expected) {
    case TStackEnd::Unchanged:
      EXPECT_EQ(After, Before);
      break;
    case TStackEnd::Lowest: {
      // Behind every windowed sibling; the non-windowed ones come first in the list.
      const Controls Windowed(std::find_if(After.begin(), After.end(),
                                           [](TControl* X) { return dynamic_cast<TWinControl*>(X) != nullptr; }),
                              After.end());
      // After Back, the memo is the first windowed child, while the handle stays frontmost.
      EXPECT_EQ(Windowed.front(), Form->Memo1);
      EXPECT_EQ(After.back(), Form->StretchHandle1);
      break;
    }
    case TStackEnd::BelowHandle:
      ASSERT_GE(After.size(), 2u);
      // After Front, the memo sits just under the handle, which keeps the top place.
      EXPECT_EQ(After[After.size() - 2], Form->Memo1);
      EXPECT_EQ(After.back(), Form->StretchHandle1);
      break;
  }
  // Neither button changes the selection, whatever it did to the stack.
  EXPECT_EQ(Selection(), C.SelectMemo ? Controls{Form->Memo1} : Controls{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DemoStackTest,
    ::testing::Values(TStackCase{"FrontWithNothingSelected", false, false, "Button2", TStackEnd::Unchanged},
                      TStackCase{"BackWithNothingSelected", false, false, "Button3", TStackEnd::Unchanged},
                      TStackCase{"FrontWhileLocked", true, true, "Button2", TStackEnd::Unchanged},
                      TStackCase{"BackWhileLocked", true, true, "Button3", TStackEnd::Unchanged},
                      TStackCase{"Back", true, false, "Button3", TStackEnd::Lowest},
                      TStackCase{"Front", true, false, "Button2", TStackEnd::BelowHandle}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(DemoSelectionTest, FrontAfterBackRaisesTheSelectionAgain) {
  ClickOn(Form->Memo1, 60, 40);
  ClickOn(Form->Button3, 40, 16);
  // Front after Back brings the memo back to its place just under the handle.
  ClickOn(Form->Button2, 40, 16);
  const Controls After = Stack();
  EXPECT_EQ(After[After.size() - 2], Form->Memo1);
}

// ---------------------------------------------------------------- Quit

TEST_F(DemoSelectionTest, QuitEndsTheProgram) {
  ClickOn(Form->Label1, 20, 8);
  // Quit is pressed with a control selected, and must both close the form and end the application.
  ClickOn(Form->Button5, 40, 16);
  EXPECT_TRUE(Form->IsClosed());
  EXPECT_TRUE(Screen.App().Terminated());
}

}  // namespace
}  // namespace demo::test
