// Fingers on the demo form, fed through the same gestures the desktop and the browser
// backends use and then the same routing as the mouse: taps select, drags move and
// resize, a long press is the right button, a second finger cancels, and the grab
// squares claim a fingertip's area for a finger only. The gestures' own table first.
//
// Sections: the gestures' table, enlarged targets, the demo by finger.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DemoFixture.h"
#include "handles/geometry/HandleGeometry.h"
#include "handles/design/LayoutEditor.h"
#include "toolkit/window/TouchGestures.h"

namespace demo::test {
namespace {

using K = TInputEvent::TKind;

// ---------------------------------------------------------------- the gestures' table

// One step of a finger script: d/m/u/c finger id at (x, y), t ticks the clock to time.
struct TStep {
  char Verb;
  int Id;
  int X, Y;
  std::uint32_t Time;
};

std::string Describe(const std::vector<TInputEvent>& Out) {
  std::string S;
  for (const TInputEvent& E : Out) {
    if (!S.empty()) S += ' ';
    switch (E.Kind) {
      case K::MouseMove: S += "move"; break;
      case K::MouseDown: S += E.Button == TMouseButton::mbLeft ? "ldown" : "rdown"; break;
      case K::MouseUp: S += E.Button == TMouseButton::mbLeft ? "lup" : "rup"; break;
      case K::KeyDown: S += E.Key == VK_ESCAPE ? "escdown" : "keydown"; break;
      case K::KeyUp: S += E.Key == VK_ESCAPE ? "escup" : "keyup"; break;
      case K::PointerCancel: S += "cancel"; break;
      default: S += "other"; break;
    }
    if (E.Kind == K::MouseMove || E.Kind == K::MouseDown || E.Kind == K::MouseUp)
      S += "@" + std::to_string(E.X) + "," + std::to_string(E.Y);
  }
  return S;
}

struct TGestureCase {
  const char* Name;
  std::vector<TStep> Steps;
  const char* Posted;
};

TEST(TouchGestures, TurnFingersIntoTheMousesPressesMovesAndReleases) {
  const TGestureCase Cases[] = {
      {"a tap is a left click where the finger came down, jitter and all",
       {{'d', 1, 50, 60, 0}, {'m', 1, 53, 62, 40}, {'u', 1, 53, 62, 90}},
       "move@50,60 ldown@50,60 lup@50,60"},
      {"travel of ten pixels presses at the origin and moves on",
       {{'d', 1, 50, 60, 0}, {'m', 1, 56, 68, 30}, {'m', 1, 90, 60, 40}, {'u', 1, 95, 60, 50}},
       "move@50,60 ldown@50,60 move@56,68 move@90,60 move@95,60 lup@95,60"},
      {"the first move held back goes out with the press, as the mouse's first move would",
       {{'d', 1, 50, 60, 0}, {'m', 1, 53, 62, 30}, {'m', 1, 55, 64, 35}, {'m', 1, 70, 60, 40}, {'u', 1, 70, 60, 50}},
       "move@50,60 ldown@50,60 move@53,62 move@70,60 lup@70,60"},
      {"held still for 500 ms: a right click alone, and the rest is not posted",
       {{'d', 1, 50, 60, 1000}, {'t', 0, 0, 0, 1499}, {'t', 0, 0, 0, 1500}, {'m', 1, 90, 90, 1600},
        {'u', 1, 90, 90, 1700}},
       "move@50,60 rdown@50,60 rup@50,60"},
      {"the clock wrapping while the finger is held still",
       {{'d', 1, 5, 5, 0xFFFFFF00u}, {'t', 0, 0, 0, 0xFFFFFFFFu}, {'t', 0, 0, 0, 0x000000F4u}, {'u', 1, 5, 5, 0x100}},
       "move@5,5 rdown@5,5 rup@5,5"},
      {"a second finger before any press: nothing at all",
       {{'d', 1, 50, 60, 0}, {'d', 2, 80, 60, 10}, {'m', 1, 90, 90, 20}, {'u', 1, 90, 90, 30}, {'u', 2, 80, 60, 40},
        {'t', 0, 0, 0, 900}},
       "move@50,60"},
      {"a second finger mid-drag: Escape, then the press ends without a release",
       {{'d', 1, 50, 60, 0}, {'m', 1, 70, 60, 10}, {'d', 2, 80, 60, 20}, {'m', 1, 90, 90, 30}, {'u', 1, 90, 90, 40},
        {'u', 2, 80, 60, 50}},
       "move@50,60 ldown@50,60 move@70,60 escdown escup cancel"},
      {"the system cancelling a drag cancels it, never drops it",
       {{'d', 1, 50, 60, 0}, {'m', 1, 70, 60, 10}, {'c', 1, 0, 0, 20}}, "move@50,60 ldown@50,60 move@70,60 escdown escup cancel"},
      {"the system cancelling a finger held still: no long press follows",
       {{'d', 1, 50, 60, 0}, {'c', 1, 0, 0, 20}, {'t', 0, 0, 0, 900}}, "move@50,60"},
      {"a finger down while the rest of a cancelled gesture is: ignored until all lift",
       {{'d', 1, 50, 60, 0}, {'d', 2, 80, 60, 10}, {'u', 1, 50, 60, 20}, {'d', 3, 10, 10, 30}, {'u', 3, 10, 10, 40},
        {'u', 2, 80, 60, 50}, {'d', 4, 20, 20, 60}, {'u', 4, 20, 20, 70}},
       "move@50,60 move@20,20 ldown@20,20 lup@20,20"},
      {"a repeated down of the same finger changes nothing",
       {{'d', 1, 50, 60, 0}, {'d', 1, 50, 60, 5}, {'u', 1, 50, 60, 10}}, "move@50,60 ldown@50,60 lup@50,60"},
  };
  for (const TGestureCase& C : Cases) {
    TTouchGestures G;
    std::vector<TInputEvent> Out;
    for (const TStep& S : C.Steps) {
      switch (S.Verb) {
        case 'd': G.Down(S.Id, S.X, S.Y, S.Time, Out); break;
        case 'm': G.Move(S.Id, S.X, S.Y, S.Time, Out); break;
        case 'u': G.Up(S.Id, S.X, S.Y, S.Time, Out); break;
        case 'c': G.Cancel(S.Id, S.Time, Out); break;
        case 't': G.Tick(S.Time, Out); break;
      }
    }
    EXPECT_EQ(Describe(Out), C.Posted) << C.Name;
    EXPECT_FALSE(G.Active()) << C.Name << ": every finger lifted";
    for (const TInputEvent& E : Out) {
      if (E.Kind == K::MouseMove || E.Kind == K::MouseDown || E.Kind == K::MouseUp) {
        EXPECT_EQ(E.Pointer, TPointerKind::pkTouch) << C.Name;
      }
    }
  }
}

TEST(TouchGestures, TheSlopIsMeasuredInWhatTheFingerSees) {
  // The surface shown at half size: ten CSS pixels are twenty surface pixels.
  TTouchGestures G;
  G.SetScale(2);
  std::vector<TInputEvent> Out;
  G.Down(1, 0, 0, 0, Out);
  G.Move(1, 19, 0, 10, Out);
  EXPECT_EQ(Describe(Out), "move@0,0");
  G.Move(1, 20, 0, 20, Out);
  EXPECT_EQ(Describe(Out), "move@0,0 ldown@0,0 move@19,0 move@20,0");
  ASSERT_EQ(G.Deadline(), std::nullopt) << "a finger that travelled is no long press";
}

// ---------------------------------------------------------------- enlarged targets

TEST(CoarseZones, EachSquareClaimsAnAreaAroundItselfAndTheNearestWins) {
  using namespace handles::geometry;
  // A handle of 93 x 37 (Button1's): squares' pixels as the handle paints them.
  struct TCase {
    int X, Y;
    std::optional<handles::TDragZone> Zone;
  };
  const TCase Cases[] = {
      {2, 2, handles::zoneTopLeft},        // on the drawn square
      {-10, -10, handles::zoneTopLeft},    // twelve pixels from its centre, diagonally
      {-11, 2, std::nullopt},              // beyond the area
      {90, 34, handles::zoneBottomRight},  // on the drawn square
      {100, 42, handles::zoneBottomRight}, // eight pixels past its right and bottom
      {46, 2, handles::zoneTop},
      {46, 18, std::nullopt},              // the middle of the control: the zone table's
      {2, 18, handles::zoneLeft},
      {2, 11, handles::zoneLeft},          // nearer the left square than the top-left one
      {2, 9, handles::zoneTopLeft},
  };
  for (const TCase& C : Cases) {
    const std::optional<TCoarseZone> Got = CoarseZoneAt(C.X, C.Y, 93, 37, true, 24);
    EXPECT_EQ(Got ? std::optional(Got->Zone) : std::nullopt, C.Zone) << C.X << "," << C.Y;
  }
  EXPECT_EQ(CoarseZoneAt(2, 2, 93, 37, false, 24), std::nullopt) << "a group cannot be resized";
  EXPECT_EQ(CoarseZoneAt(2, 2, 93, 37, true, 0), std::nullopt);
}

// ---------------------------------------------------------------- the demo by finger

class TouchTest : public DemoTest {
 protected:
  // The finger's events through the backend's gestures into the queue, processed.
  void Finger(char Verb, int Id, int X, int Y) {
    std::vector<TInputEvent> Out;
    const std::uint32_t Now = Screen.Backend().Clock();
    switch (Verb) {
      case 'd': Gestures.Down(Id, X, Y, Now, Out); break;
      case 'm': Gestures.Move(Id, X, Y, Now, Out); break;
      case 'u': Gestures.Up(Id, X, Y, Now, Out); break;
      case 'c': Gestures.Cancel(Id, Now, Out); break;
    }
    Post(Out);
  }
  void Wait(std::uint32_t Ms) {
    Screen.Wait(Ms);
    std::vector<TInputEvent> Out;
    Gestures.Tick(Screen.Backend().Clock(), Out);
    Post(Out);
  }
  void Post(const std::vector<TInputEvent>& Out) {
    for (const TInputEvent& E : Out) Screen.Backend().Post(E);
    Screen.Process();
  }
  void Tap(TPoint P) {
    Finger('d', 1, P.X, P.Y);
    Finger('u', 1, P.X, P.Y);
    Screen.Wait(600);  // no double tap
  }
  void FingerDrag(TPoint From, TPoint To, int Steps = 4) {
    Finger('d', 1, From.X, From.Y);
    for (int I = 1; I <= Steps; ++I)
      Finger('m', 1, From.X + (To.X - From.X) * I / Steps, From.Y + (To.Y - From.Y) * I / Steps);
    Finger('u', 1, To.X, To.Y);
    Screen.Wait(600);
  }
  void LongPress(TPoint P) {
    Finger('d', 1, P.X, P.Y);
    Wait(TTouchGestures::LongPressTime);
    Finger('u', 1, P.X, P.Y);
  }
  TRect Bounds(const char* Name) const {
    return dynamic_cast<TControl*>(Form->FindComponent(Name))->BoundsRect();
  }

  TTouchGestures Gestures;
};

TEST_F(TouchTest, AFingerDragOfLabel1LandsWhereTheSameMouseDragLands) {
  // Steps of five pixels: the first is within the finger's slop.
  const TPoint From = At(Form->Label1, 18, 8), To{From.X + 40, From.Y + 24};
  FingerDrag(From, To, 8);
  const TRect ByFinger = Form->Label1->BoundsRect();
  EXPECT_NE(ByFinger, TRect::FromBounds(8, 128, 44, 16)) << "the finger moved it";
  EXPECT_EQ(Selection(), std::vector<TControl*>{Form->Label1});
  // The layout as it was, nothing selected, and the same drag by mouse.
  Form->ResetLayout();
  ClickAt({400, 250});
  ASSERT_TRUE(Selection().empty());
  Screen.PressAt(From.X, From.Y);
  for (int I = 1; I <= 8; ++I) Screen.MoveTo(From.X + 40 * I / 8, From.Y + 24 * I / 8);
  Screen.Release();
  EXPECT_EQ(ByFinger, Form->Label1->BoundsRect());
}

TEST_F(TouchTest, AFingerBesideButton1sSquareResizesItAndTheMouseThereDoesNot) {
  Tap(At(Form->Button1, 40, 16));
  ASSERT_EQ(Selection(), std::vector<TControl*>{Form->Button1});
  const TRect Before = Form->Button1->BoundsRect();
  // The bottom-right square's last pixel is two beyond the button's corner; eight more.
  const TPoint Corner = At(Form->Button1, Before.Width() + 1, Before.Height() + 1);
  const TPoint Beside{Corner.X + 8, Corner.Y};
  FingerDrag(Beside, {Beside.X + 40, Beside.Y + 24});
  const TRect ByFinger = Form->Button1->BoundsRect();
  EXPECT_EQ(ByFinger.Left, Before.Left) << "a resize from the bottom-right keeps the top-left";
  EXPECT_EQ(ByFinger.Top, Before.Top);
  EXPECT_GT(ByFinger.Width(), Before.Width());
  EXPECT_GT(ByFinger.Height(), Before.Height());

  // The mouse there hits no square: its press is a band on the form, Button1 stays.
  const TRect Now = Form->Button1->BoundsRect();
  const TPoint MouseBeside{At(Form->Button1, Now.Width() + 1 + 8, Now.Height() + 1)};
  Screen.MoveTo(MouseBeside.X, MouseBeside.Y);
  EXPECT_EQ(Screen.Cursor(), crDefault) << "no sizing cursor for the mouse there";
  Screen.Drag(MouseBeside, {MouseBeside.X + 40, MouseBeside.Y + 24});
  EXPECT_EQ(Form->Button1->BoundsRect(), Now);
}

TEST_F(TouchTest, ALongPressOnTheSelectionOpensTheMenuWithFingerSizedRowsAndATapAligns) {
  // Label1 and Shape1 by mouse (Shift), then a finger.
  ClickOn(Form->Label1, 10, 8);
  ShiftClickOn(Form->Shape1, 60, 20);
  ASSERT_EQ(Selection().size(), 2u);
  ASSERT_NE(Form->Label1->Left(), Form->Shape1->Left());
  LongPress(At(Form->Label1, 10, 8));
  TOverlay* Menu = WindowSystem().TopOverlay();
  ASSERT_NE(Menu, nullptr) << "the long press opened the handle's menu";
  const int Rows = 6;  // the handle menu's items
  EXPECT_GE(Menu->Bounds().Height(), Rows * 32);
  // "Align" is the fourth row; its submenu's first row is "Left edges".
  const TRect M = Menu->Bounds();
  const int RowHeight = (M.Height() - 6) / Rows;
  EXPECT_GE(RowHeight, 32);
  Tap({M.Left + 20, M.Top + 3 + 3 * RowHeight + RowHeight / 2});
  TOverlay* Sub = WindowSystem().TopOverlay();
  ASSERT_NE(Sub, Menu) << "the tap opened the Align submenu";
  const TRect S = Sub->Bounds();
  Tap({S.Left + 20, S.Top + 3 + RowHeight / 2});
  EXPECT_FALSE(WindowSystem().HasOverlay());
  EXPECT_EQ(Form->Label1->Left(), Form->Shape1->Left()) << "Left edges applied";
}

TEST_F(TouchTest, OnAPhoneEveryRowOfATallSubmenuStaysInTheWindow) {
  // The form shown at 358 of its 788 pixels' width: 32 CSS pixels are 71 surface pixels,
  // and Align's ten rows of them would run far below the window.
  WindowSystem().SetTargetScale(788.0 / 358.0);
  Gestures.SetScale(788.0 / 358.0);
  ClickOn(Form->Label1, 10, 8);
  ShiftClickOn(Form->Shape1, 60, 20);
  LongPress(At(Form->Label1, 10, 8));
  TOverlay* Menu = WindowSystem().TopOverlay();
  ASSERT_NE(Menu, nullptr);
  const TRect M = Menu->Bounds();
  const int RowHeight = (M.Height() - 6) / 6;
  EXPECT_EQ(RowHeight, 71) << "six rows of 32 CSS pixels fit";
  Tap({M.Left + 20, M.Top + 3 + 3 * RowHeight + RowHeight / 2});
  TOverlay* Sub = WindowSystem().TopOverlay();
  ASSERT_NE(Sub, Menu);
  const TRect S = Sub->Bounds();
  EXPECT_LE(S.Bottom, Form->ClientHeight()) << "the last row can be reached";
  EXPECT_GE(S.Top, 0);
  // Its eighth row of ten, "Centre down the form" (the last two need three controls).
  const int Top = Form->Shape1->Top(), SubRow = (S.Height() - 6) / 10;
  EXPECT_GT(SubRow, 21) << "as tall as the window lets them be";
  Tap({S.Left + 20, S.Top + 3 + 7 * SubRow + SubRow / 2});
  EXPECT_FALSE(WindowSystem().HasOverlay());
  EXPECT_NE(Form->Shape1->Top(), Top) << "the last command ran";
}

TEST_F(TouchTest, InDesignModeAFingerBesideASquareResizesAndTheMouseThereDoesNot) {
  auto* Editor = new handles::TLayoutEditor(Form);
  Editor->SetActive(true);
  Tap(At(Form->Button1, 40, 16));
  ASSERT_EQ(Editor->Handle().AttachedControls(), std::vector<TControl*>{Form->Button1});
  const TRect Before = Form->Button1->BoundsRect();
  const TPoint Beside = At(Form->Button1, Before.Width() + 1 + 8, Before.Height() + 1);
  // The mouse there: a band on the form, nothing resized.
  Screen.Drag(Beside, {Beside.X + 40, Beside.Y + 24});
  EXPECT_EQ(Form->Button1->BoundsRect(), Before);
  Tap(At(Form->Button1, 40, 16));
  FingerDrag(Beside, {Beside.X + 40, Beside.Y + 24});
  const TRect After = Form->Button1->BoundsRect();
  EXPECT_EQ(After.Left, Before.Left);
  EXPECT_EQ(After.Top, Before.Top);
  EXPECT_GT(After.Width(), Before.Width());
  EXPECT_GT(After.Height(), Before.Height());
}

TEST_F(TouchTest, MenuRowsKeepTheirHeightForTheMouse) {
  ClickOn(Form->Label1, 10, 8);
  ClickOn(Form->Label1, 10, 8, TMouseButton::mbRight);
  TOverlay* Menu = WindowSystem().TopOverlay();
  ASSERT_NE(Menu, nullptr);
  EXPECT_LT(Menu->Bounds().Height(), 6 * 32) << "rows of the text's height, as before";
}

TEST_F(TouchTest, ASecondFingerMidDragLeavesEverythingWhereItWas) {
  struct TCase {
    const char* Name;
    TPoint From;
  };
  const TCase Cases[] = {{"a move of Label1", At(Form->Label1, 18, 8)},
                         {"a band on the bare form", {400, 250}}};
  for (const TCase& C : Cases) {
    const TRect Label = Form->Label1->BoundsRect(), Memo = Form->Memo1->BoundsRect();
    const std::vector<TControl*> Selected = Selection();
    const std::vector<std::uint32_t> Before = Screen.Snapshot();
    Finger('d', 1, C.From.X, C.From.Y);
    Finger('m', 1, C.From.X + 30, C.From.Y + 30);
    Finger('m', 1, C.From.X + 60, C.From.Y + 40);
    Finger('d', 2, 600, 300);
    Finger('m', 1, C.From.X + 80, C.From.Y + 50);
    Finger('u', 1, C.From.X + 80, C.From.Y + 50);
    Finger('u', 2, 600, 300);
    Screen.Wait(600);
    EXPECT_EQ(Form->Label1->BoundsRect(), Label) << C.Name;
    EXPECT_EQ(Form->Memo1->BoundsRect(), Memo) << C.Name;
    EXPECT_FALSE(Form->StretchHandle1->Dragging()) << C.Name;
    EXPECT_EQ(WindowSystem().Capture(), nullptr) << C.Name;
    EXPECT_GE(WindowSystem().GetKeyState(VK_LBUTTON), 0) << C.Name << ": no button stays down";
    if (std::string(C.Name).find("band") != std::string::npos) {
      EXPECT_EQ(Selection(), Selected) << C.Name;
      EXPECT_EQ(tk::test::DiffCount(Before, Screen.Snapshot()), 0) << C.Name << ": no outline left behind";
    }
    // The next gesture works as usual.
    Tap(At(Form->Memo1, 20, 20));
    EXPECT_EQ(Selection(), std::vector<TControl*>{Form->Memo1}) << C.Name;
  }
}

TEST_F(TouchTest, AFingerHeldStillOnTheBareFormIsTheRightButtonThere) {
  ClickOn(Form->Label1, 10, 8);
  const std::vector<std::uint32_t> Selected = Screen.Snapshot();
  // The mouse's right button there first.
  Screen.MoveTo(400, 250);
  Screen.Click(400, 250, TMouseButton::mbRight);
  const bool Menu = WindowSystem().HasOverlay();
  const std::vector<TControl*> Attached = Selection();
  const std::vector<std::uint32_t> Shown = Screen.Snapshot();
  if (Menu) Screen.Key(VK_ESCAPE);
  Screen.Wait(600);
  ASSERT_EQ(tk::test::DiffCount(Selected, Screen.Snapshot()), 0);
  LongPress({400, 250});
  EXPECT_EQ(WindowSystem().HasOverlay(), Menu);
  EXPECT_EQ(Selection(), Attached);
  EXPECT_EQ(tk::test::DiffCount(Shown, Screen.Snapshot()), 0) << "the screen shows what the right button showed";
}

TEST_F(TouchTest, TabPastTheLastStopLeavesTheWindowWhereTheBackendLetsIt) {
  // The stops in tab order, from the focused memo.
  std::vector<TWinControl*> Stops;
  for (TWinControl* W = WindowSystem().Focus(); W && Stops.size() < 20; W = WindowSystem().NextTabStop(W, false, nullptr)) {
    if (!Stops.empty() && W == Stops.front()) break;
    Stops.push_back(W);
  }
  ASSERT_GE(Stops.size(), 3u);
  // The desktop: round and round.
  Stops.back()->SetFocus();
  Screen.Key(VK_TAB);
  EXPECT_EQ(WindowSystem().Focus(), Stops.front());
  EXPECT_EQ(Screen.Backend().FocusExits(), "f") << "asked, and told to wrap";
  // A page: Tab past the last and Shift+Tab before the first go to the page; Tab between
  // them and the arrows stay inside.
  Screen.Backend().FocusLeaves = true;
  Screen.Key(VK_TAB);
  EXPECT_EQ(WindowSystem().Focus(), Stops[1]);
  Stops.back()->SetFocus();
  Screen.Key(VK_TAB);
  EXPECT_EQ(WindowSystem().Focus(), Stops.back()) << "the page moves its own focus";
  Stops.front()->SetFocus();
  Screen.Chord(TShiftState::FromBits(ssShift), VK_TAB);
  EXPECT_EQ(Screen.Backend().FocusExits(), "ffb");
}

TEST_F(TouchTest, AThousandRandomFingerEventsLeaveNothingHeldOrHalfDone) {
  // Up to three fingers down, moving, lifting and cancelled at random, with the clock
  // going on; once all have lifted, no gesture, drag, capture or button is left over,
  // and the next tap picks as usual.
  std::uint32_t Seed = 12345;
  const auto Next = [&Seed](std::uint32_t N) {
    Seed = Seed * 1103515245u + 12345u;
    return (Seed >> 16) % N;
  };
  bool Down[4] = {};
  for (int I = 0; I < 1000; ++I) {
    const int Id = 1 + static_cast<int>(Next(3));
    const int X = static_cast<int>(Next(788)), Y = static_cast<int>(Next(437));
    if (!Down[Id]) {
      Finger('d', Id, X, Y);
      Down[Id] = true;
    } else {
      switch (Next(6)) {
        case 0: Finger('u', Id, X, Y); Down[Id] = false; break;
        case 1: Finger('c', Id, X, Y); Down[Id] = false; break;
        default: Finger('m', Id, X, Y); break;
      }
    }
    if (Next(8) == 0) Wait(Next(700));
    // A menu a long press opened is closed as a user would, so the form stays reachable.
    if (WindowSystem().HasOverlay() && Next(4) == 0) Screen.Key(VK_ESCAPE);
  }
  for (int Id = 1; Id <= 3; ++Id)
    if (Down[Id]) Finger('u', Id, 10, 10);
  EXPECT_FALSE(Gestures.Active());
  while (WindowSystem().HasOverlay()) Screen.Key(VK_ESCAPE);
  EXPECT_EQ(WindowSystem().Capture(), nullptr);
  EXPECT_GE(WindowSystem().GetKeyState(VK_LBUTTON), 0);
  EXPECT_GE(WindowSystem().GetKeyState(VK_RBUTTON), 0);
  EXPECT_FALSE(Form->StretchHandle1->Dragging());
  Screen.Wait(600);
  Tap(At(Form->Memo1, 20, 20));
  EXPECT_EQ(Selection(), std::vector<TControl*>{Form->Memo1});
}

}  // namespace
}  // namespace demo::test
