// Double-clicks, made by the window system from raw presses: a second left press on
// the same control, soon enough and near enough to the first. The second press still
// arrives as a press; the double-click follows it, before the release.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "handle_fixture.h"

namespace handles::test {
namespace {

enum class TTarget { Label1, Panel1, Handle, Button1 };

struct TDoubleCase {
  const char* Name;
  TTarget Target;
  TPoint First;        // main form client points
  TPoint Second;
  std::uint32_t Wait;  // milliseconds between the first release and the second press
  TMouseButton Button;
  int DoubleClicks;    // on the control under First
  friend void PrintTo(const TDoubleCase& C, std::ostream* Os) { *Os << C.Name; }
};

class DoubleClickTest : public HandleTest, public ::testing::WithParamInterface<TDoubleCase> {
 protected:
  TControl* TargetOf(TTarget T) const {
    switch (T) {
      case TTarget::Label1: return Label1;
      case TTarget::Panel1: return Panel1;
      case TTarget::Handle: return Handle;
      case TTarget::Button1: return Button1;
    }
    return nullptr;
  }

  // Logs the press, release, click and double-click events of C.
  void Track(TControl* C, const std::string& Name) {
    C->OnMouseDown = [this, Name](TObject*, TMouseButton B, TShiftState, int, int) {
      Events.push_back(Name + " down" + std::to_string(static_cast<int>(B)));
    };
    C->OnMouseUp = [this, Name](TObject*, TMouseButton B, TShiftState, int, int) {
      Events.push_back(Name + " up" + std::to_string(static_cast<int>(B)));
    };
    C->OnClick = [this, Name](TObject*) { Events.push_back(Name + " click"); };
    C->OnDblClick = [this, Name](TObject*) { Events.push_back(Name + " dblclick"); };
  }

  int Count(const std::string& Event) const {
    return static_cast<int>(std::count(Events.begin(), Events.end(), Event));
  }

  std::vector<std::string> Events;
};

TEST_P(DoubleClickTest, SecondPressSoonAndNearOnTheSameControl) {
  const TDoubleCase& C = GetParam();
  if (C.Target == TTarget::Handle) {
    Handle->AttachControl(Button1);
    Screen.MoveTo(C.First.X, C.First.Y);  // a move with the button up lets go of the pointer
  }
  TControl* Target = TargetOf(C.Target);
  Track(Target, "T");
  Track(Form, "Form");
  const std::vector<TControlBounds> Before{BoundsOf(*Label1), BoundsOf(*Panel1), BoundsOf(*Button1),
                                           BoundsOf(*Handle)};

  Screen.PressAt(C.First.X, C.First.Y, C.Button);
  Screen.Release(C.Button);
  Screen.Wait(C.Wait);
  Screen.PressAt(C.Second.X, C.Second.Y, C.Button);
  Screen.Release(C.Button);

  EXPECT_EQ(Count("T dblclick"), C.DoubleClicks);
  EXPECT_EQ(Count("Form dblclick"), 0);
  const std::string B = std::to_string(static_cast<int>(C.Button));
  // Both presses arrive as presses, whatever else happens.
  EXPECT_EQ(Count("T down" + B) + Count("Form down" + B), 2);
  EXPECT_EQ(Count("T up" + B) + Count("Form up" + B), 2);
  if (C.DoubleClicks == 1) {
    // After the second press and before its release.
    ASSERT_GE(Events.size(), 4u);
    const std::vector<std::string> Tail(Events.end() - 4, Events.end());
    EXPECT_EQ(Tail, (std::vector<std::string>{"T down0", "T dblclick", "T click", "T up0"}));
  }
  // Nothing moved: a double-click on the handle is no drag.
  EXPECT_EQ(Before, (std::vector<TControlBounds>{BoundsOf(*Label1), BoundsOf(*Panel1), BoundsOf(*Button1),
                                                 BoundsOf(*Handle)}));
}

constexpr auto L = TMouseButton::mbLeft;
constexpr auto R = TMouseButton::mbRight;

INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleClickTest,
    ::testing::Values(
        // Label1 (no window of its own) at (8, 128, 44, 16).
        TDoubleCase{"LabelQuick", TTarget::Label1, {20, 135}, {20, 135}, 0, L, 1},
        TDoubleCase{"LabelAtTheLimits", TTarget::Label1, {20, 135}, {24, 131}, 500, L, 1},
        TDoubleCase{"LabelTooSlow", TTarget::Label1, {20, 135}, {20, 135}, 501, L, 0},
        TDoubleCase{"LabelTooFarRight", TTarget::Label1, {20, 135}, {25, 135}, 0, L, 0},
        TDoubleCase{"LabelTooFarUp", TTarget::Label1, {20, 135}, {20, 130}, 0, L, 0},
        // Its last column, then just beyond it on the form: near, but another control.
        TDoubleCase{"LabelThenTheForm", TTarget::Label1, {51, 135}, {53, 135}, 0, L, 0},
        TDoubleCase{"LabelRightButton", TTarget::Label1, {20, 135}, {20, 135}, 0, R, 0},
        // Panel1, a window, at (216, 88, 185, 113).
        TDoubleCase{"PanelQuick", TTarget::Panel1, {230, 100}, {233, 97}, 100, L, 1},
        TDoubleCase{"PanelTooSlow", TTarget::Panel1, {230, 100}, {230, 100}, 900, L, 0},
        TDoubleCase{"PanelRightButton", TTarget::Panel1, {230, 100}, {230, 100}, 0, R, 0},
        // The handle around Button1 (216, 24, 89, 33), pressed over the button.
        TDoubleCase{"HandleQuick", TTarget::Handle, {260, 40}, {261, 41}, 200, L, 1},
        TDoubleCase{"HandleTooSlow", TTarget::Handle, {260, 40}, {260, 40}, 501, L, 0},
        TDoubleCase{"HandleTooFar", TTarget::Handle, {260, 40}, {260, 45}, 0, L, 0},
        TDoubleCase{"HandleRightButton", TTarget::Handle, {260, 40}, {260, 40}, 0, R, 0},
        // A button takes two quick clicks as two clicks.
        TDoubleCase{"ButtonTakesTwoClicks", TTarget::Button1, {260, 40}, {260, 40}, 0, L, 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(HandleTest, ThirdQuickPressStartsAFreshDoubleClick) {
  int DoubleClicks = 0;
  Panel1->OnDblClick = [&](TObject*) { ++DoubleClicks; };
  for (int I = 0; I < 3; ++I) Screen.Click(230, 100);
  EXPECT_EQ(DoubleClicks, 1);
  Screen.Click(230, 100);
  EXPECT_EQ(DoubleClicks, 2);
  EXPECT_EQ(Panel1->Log.size(), 8u + 2u);  // four presses, four releases, two double-clicks
  EXPECT_EQ(Panel1->Log[2].Msg, WM_LBUTTONDOWN);
  EXPECT_EQ(Panel1->Log[3].Msg, WM_LBUTTONDBLCLK);
  EXPECT_EQ((TPoint{Panel1->Log[3].X, Panel1->Log[3].Y}), (TPoint{14, 12}));
}

// A press whose handler takes the control away leaves no double-click to deliver.
TEST_F(HandleTest, SecondPressThatDestroysItsControlEndsThere) {
  int Presses = 0;
  Label1->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
    if (++Presses == 2) {
      // This handler goes with the label: touch nothing captured after the delete.
      TControl* Doomed = std::exchange(Label1, nullptr);
      delete Doomed;
    }
  };
  Screen.Click(20, 135);
  Screen.Click(20, 135);
  EXPECT_EQ(Presses, 2);
  EXPECT_EQ(Label1, nullptr);
  EXPECT_TRUE(std::none_of(Form->Log.begin(), Form->Log.end(),
                           [](const TLoggedMessage& M) { return M.Msg == WM_LBUTTONDBLCLK; }));
}

}  // namespace
}  // namespace handles::test
