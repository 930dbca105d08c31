// The window system's contract, driven through injected input: capture, click order,
// routing to non-windowed controls, stacking, messages, painting and focus.
//
// Sections: the window system's contract (input, stacking, painting, focus, messages),
// then lifetimes (handlers and listeners that destroy what is being walked).
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "toolkit/window/Controls.h"
#include "toolkit/window/Forms.h"
#include "toolkit/window/MessageBox.h"
#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/controls/Menus.h"
#include "toolkit/controls/StdCtrls.h"
#include "toolkit/window/Platform.h"
#include "TestScreen.h"

using namespace tk;
using tk::test::TTestScreen;

namespace {

std::vector<std::string> Log;

std::string Name(TObject* Sender) { return static_cast<TComponent*>(Sender)->Name(); }

void Track(TControl& C) {
  C.OnMouseDown = [](TObject* S, TMouseButton B, TShiftState, int X, int Y) {
    Log.push_back(Name(S) + " down" + std::to_string(static_cast<int>(B)) + " " + std::to_string(X) +
                  "," + std::to_string(Y));
  };
  C.OnMouseUp = [](TObject* S, TMouseButton B, TShiftState, int X, int Y) {
    Log.push_back(Name(S) + " up" + std::to_string(static_cast<int>(B)) + " " + std::to_string(X) +
                  "," + std::to_string(Y));
  };
  C.OnClick = [](TObject* S) { Log.push_back(Name(S) + " click"); };
}

// A windowed control that paints itself in one colour.
class TBox : public TCustomControl {
 public:
  explicit TBox(TComponent* AOwner, TColor AFill = clRed) : TCustomControl(AOwner), Fill(AFill) {}
  TColor Fill;
  LRESULT Code = 0;
  int Paints = 0;

 protected:
  void Paint() override {
    ++Paints;
    Canvas().Brush().SetColor(Fill);
    Canvas().FillRect(ClientRect());
  }
  LRESULT DialogCode() const override { return Code; }
};

// A transparent window that does not erase and paints only a small square: what lies
// beneath must show through the rest.
class TSeeThrough : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;

 protected:
  void CreateParams(TCreateParams& Params) override {
    TCustomControl::CreateParams(Params);
    Params.ExStyle |= WS_EX_TRANSPARENT;
  }
  void WndProc(TMessage& M) override {
    if (M.Msg == WM_ERASEBKGND) {
      M.Result = 1;
      return;
    }
    TCustomControl::WndProc(M);
  }
  void Paint() override {
    Canvas().Brush().SetColor(clBlue);
    Canvas().FillRect({0, 0, 4, 4});
  }
};

class TDot : public TGraphicControl {
 public:
  explicit TDot(TComponent* AOwner, TColor AFill) : TGraphicControl(AOwner), Fill(AFill) {}
  TColor Fill;

 protected:
  void Paint() override {
    Canvas().Brush().SetColor(Fill);
    Canvas().FillRect({0, 0, Width(), Height()});
  }
};

template <class T, class... A>
T& Make(TForm& Form, TWinControl* Parent, const char* N, TRect B, A... Args) {
  auto* C = new T(&Form, Args...);
  C->SetName(N);
  C->SetBounds(B.Left, B.Top, B.Width(), B.Height());
  C->SetParent(Parent);
  Track(*C);
  return *C;
}

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log.clear();
    Form = &Screen.CreateForm<TForm>();
    Form->SetName("Form");
    Track(*Form);
    Form->SetBounds(0, 0, 400 + 16, 300 + 39);
    Screen.Process();
  }
  TTestScreen Screen;
  TForm* Form = nullptr;
};

TEST_F(ToolkitTest, LeftPressCapturesUntilReleaseAndClickComesBeforeMouseUpOnlyInside) {
  auto& Box = Make<TBox>(*Form, Form, "Box", TRect::FromBounds(10, 10, 50, 50));
  Screen.PressAt(20, 20);
  EXPECT_EQ(WindowSystem().Capture(), &Box);
  Screen.MoveTo(300, 250);  // outside: still the box's, in its coordinates
  Screen.Release();
  EXPECT_EQ(WindowSystem().Capture(), nullptr);
  EXPECT_EQ(Log, (std::vector<std::string>{"Box down0 10,10", "Box up0 290,240"}));

  Log.clear();
  Screen.Click(30, 30);
  EXPECT_EQ(Log, (std::vector<std::string>{"Box down0 20,20", "Box click", "Box up0 20,20"}));

  Log.clear();  // the right button neither captures nor clicks
  Screen.PressAt(30, 30, TMouseButton::mbRight);
  EXPECT_EQ(WindowSystem().Capture(), nullptr);
  Screen.Release(TMouseButton::mbRight);
  EXPECT_EQ(Log, (std::vector<std::string>{"Box down1 20,20", "Box up1 20,20"}));
}

TEST_F(ToolkitTest, CapturedMovesMayBeNegative) {
  Make<TBox>(*Form, Form, "Box", TRect::FromBounds(100, 100, 50, 50));
  std::vector<TPoint> Moves;
  Form->Controls(0)->OnMouseMove = [&](TObject*, TShiftState S, int X, int Y) {
    if (S.Contains(ssLeft)) Moves.push_back({X, Y});
  };
  Screen.PressAt(110, 110);
  Screen.MoveTo(5, 7);
  EXPECT_EQ(Moves.back(), (TPoint{-95, -93}));
  Screen.Release();
}

TEST_F(ToolkitTest, NonWindowedChildrenGetTheirParentsInputFrontMostFirst) {
  Make<TDot>(*Form, Form, "Back", TRect::FromBounds(10, 10, 40, 40), clRed);
  Make<TDot>(*Form, Form, "Front", TRect::FromBounds(30, 30, 40, 40), clBlue);
  Screen.Click(35, 35);
  EXPECT_EQ(Log, (std::vector<std::string>{"Front down0 5,5", "Front click", "Front up0 5,5"}));
  Log.clear();
  Screen.Click(15, 15);
  EXPECT_EQ(Log.front(), "Back down0 5,5");
  Log.clear();
  Screen.Click(200, 200);
  EXPECT_EQ(Log, (std::vector<std::string>{"Form down0 200,200", "Form click", "Form up0 200,200"}));
}

TEST_F(ToolkitTest, FormClickOnlyWhenReleasedInsideItsClientArea) {
  Screen.PressAt(200, 200);
  Screen.ReleaseAt(450, 100);  // the form holds the capture, the release still reaches it
  EXPECT_EQ(Log, (std::vector<std::string>{"Form down0 200,200", "Form up0 450,100"}));
}

TEST_F(ToolkitTest, ChildListHoldsNonWindowedFirstThenWindowsBackToFront) {
  auto& A = Make<TBox>(*Form, Form, "A", TRect::FromBounds(0, 0, 10, 10));
  auto& L = Make<TDot>(*Form, Form, "L", TRect::FromBounds(0, 0, 10, 10), clRed);
  auto& B = Make<TBox>(*Form, Form, "B", TRect::FromBounds(0, 0, 10, 10));
  auto Order = [&] {
    std::string S;
    for (int I = 0; I < Form->ControlCount(); ++I) S += Form->Controls(I)->Name();
    return S;
  };
  EXPECT_EQ(Order(), "LAB");
  A.BringToFront();
  EXPECT_EQ(Order(), "LBA");
  A.SendToBack();
  EXPECT_EQ(Order(), "LAB");
  B.SetParent(nullptr);
  EXPECT_EQ(Order(), "LA");
  delete &B;
  (void)L;
}

TEST_F(ToolkitTest, SendMessageDeliversThroughNormalHandlingWithNegativePoints) {
  auto& Box = Make<TBox>(*Form, Form, "Box", TRect::FromBounds(100, 100, 50, 50));
  SendMessage(Box.Handle(), WM_RBUTTONDOWN, 0, MakeLParam(-3, -40000 + 65536));
  EXPECT_EQ(Log, (std::vector<std::string>{"Box down1 -3,25536"}));
  Log.clear();
  SendMessage(Box.Handle(), WM_LBUTTONDOWN, 0, MakeLParam(-5, -6));
  EXPECT_EQ(Log, (std::vector<std::string>{"Box down0 -5,-6"}));
  EXPECT_EQ(WindowSystem().Capture(), &Box);  // as if the user had pressed
  SendMessage(Box.Handle(), WM_LBUTTONUP, 0, MakeLParam(-5, -6));

  // Sent to the parent, a press over a non-windowed child reaches the child.
  Make<TDot>(*Form, Form, "Dot", TRect::FromBounds(10, 10, 20, 20), clRed);
  Log.clear();
  SendMessage(Form->Handle(), WM_LBUTTONDOWN, 0, MakeLParam(15, 16));
  EXPECT_EQ(Log, (std::vector<std::string>{"Dot down0 5,6"}));

  const HWND Stale = Box.Handle();
  delete &Box;
  EXPECT_EQ(SendMessage(Stale, WM_LBUTTONDOWN, 0, 0), 0);  // nothing reaches freed memory
}

TEST_F(ToolkitTest, TransparentWindowShowsWhatLiesBeneath) {
  Make<TBox>(*Form, Form, "Under", TRect::FromBounds(10, 10, 40, 40), clRed);
  auto& Over = Make<TSeeThrough>(*Form, Form, "Over", TRect::FromBounds(0, 0, 100, 100));
  Over.Invalidate();
  Screen.Process();
  EXPECT_EQ(Screen.Pixel(2, 2), clBlue);
  EXPECT_EQ(Screen.Pixel(20, 20), clRed);
  EXPECT_EQ(Screen.Pixel(60, 60), ColorToRGB(clBtnFace));
}

// A window without the transparent style paints all of its area, so a window wholly
// beneath it is not painted at all; once it goes, or a transparent one lies there
// instead, the window beneath is painted and shows.
TEST_F(ToolkitTest, OnlyTransparentWindowsLetWhatLiesBeneathBePainted) {
  auto& Under = Make<TBox>(*Form, Form, "Under", TRect::FromBounds(10, 10, 40, 40), clRed);
  auto& Opaque = Make<TBox>(*Form, Form, "Opaque", TRect::FromBounds(0, 0, 100, 100), clNavy);
  const auto RepaintAll = [&] {
    WindowSystem().Invalidate(Screen.Surface().BoundsRect());
    Screen.Process();
  };
  RepaintAll();
  const int Hidden = Under.Paints;
  RepaintAll();
  EXPECT_EQ(Under.Paints, Hidden);
  EXPECT_EQ(Screen.Pixel(20, 20), clNavy);

  Opaque.SetVisible(false);
  Screen.Process();
  EXPECT_GT(Under.Paints, Hidden);
  EXPECT_EQ(Screen.Pixel(20, 20), clRed);

  Make<TSeeThrough>(*Form, Form, "Over", TRect::FromBounds(0, 0, 100, 100));
  const int Before = Under.Paints;
  RepaintAll();
  EXPECT_GT(Under.Paints, Before);
  EXPECT_EQ(Screen.Pixel(20, 20), clRed);
  EXPECT_EQ(Screen.Pixel(2, 2), clBlue);
}

TEST_F(ToolkitTest, ManyMovesInOneEventPaintOnce) {
  std::vector<TBox*> Boxes;
  for (int I = 0; I < 200; ++I)
    Boxes.push_back(&Make<TBox>(*Form, Form, "B", TRect::FromBounds(I, I, 5, 5)));
  Screen.Process();
  const int Before = WindowSystem().PaintCount();
  Form->OnClick = [&](TObject*) {
    for (TBox* B : Boxes) B->SetLeft(B->Left() + 1);
  };
  Screen.Click(390, 290);
  EXPECT_LE(WindowSystem().PaintCount() - Before, 2);
  EXPECT_EQ(Screen.Pixel(200, 199), clRed);  // the last box moved one to the right
}

TEST_F(ToolkitTest, ParentClipsChildrenAndWindowsCoverTheParentsDrawing) {
  auto& Outer = Make<TBox>(*Form, Form, "Outer", TRect::FromBounds(10, 10, 30, 30), clRed);
  Make<TBox>(*Form, &Outer, "Inner", TRect::FromBounds(20, 20, 30, 30), clBlue);
  Screen.Process();
  EXPECT_EQ(Screen.Pixel(35, 35), clBlue);
  EXPECT_EQ(Screen.Pixel(40, 40), ColorToRGB(clBtnFace));  // clipped by Outer
  // Drawing on the form's canvas outside painting stays under its windowed children.
  Form->Canvas().Brush().SetColor(clBlack);
  Form->Canvas().FillRect({0, 0, 100, 100});
  EXPECT_EQ(Screen.Pixel(5, 5), clBlack);
  EXPECT_EQ(Screen.Pixel(15, 15), clRed);
}

TEST_F(ToolkitTest, ArrowsMoveFocusUnlessTheWindowClaimsThem) {
  auto& A = Make<TBox>(*Form, Form, "A", TRect::FromBounds(0, 0, 10, 10));
  auto& B = Make<TBox>(*Form, Form, "B", TRect::FromBounds(20, 0, 10, 10));
  for (TBox* X : {&A, &B}) X->SetTabStop(true);
  A.SetTabOrder(0);
  B.SetTabOrder(1);
  std::vector<std::uint16_t> Keys;
  A.OnKeyDown = [&](TObject*, std::uint16_t& K, TShiftState) { Keys.push_back(K); };
  A.SetFocus();
  Screen.Key(VK_RIGHT);
  EXPECT_TRUE(B.Focused());
  EXPECT_TRUE(Keys.empty());
  Screen.Key(VK_TAB);
  EXPECT_TRUE(A.Focused());
  A.Code = DLGC_WANTARROWS;
  Screen.Key(VK_RIGHT);
  EXPECT_TRUE(A.Focused());
  EXPECT_EQ(Keys, std::vector<std::uint16_t>{VK_RIGHT});
  Screen.Key(VK_TAB);  // arrows only: Tab still moves on
  EXPECT_TRUE(B.Focused());
}

TEST_F(ToolkitTest, HidingDetachingOrDestroyingDropsFocusAndCapture) {
  auto& A = Make<TBox>(*Form, Form, "A", TRect::FromBounds(0, 0, 10, 10));
  A.SetFocus();
  SetCapture(A.Handle());
  A.Hide();
  EXPECT_EQ(WindowSystem().Focus(), nullptr);
  EXPECT_EQ(WindowSystem().Capture(), nullptr);
  A.Show();
  A.SetFocus();
  SetCapture(A.Handle());
  A.SetParent(nullptr);
  EXPECT_EQ(WindowSystem().Focus(), nullptr);
  EXPECT_EQ(WindowSystem().Capture(), nullptr);
  A.SetParent(Form);
  A.SetFocus();
  SetCapture(A.Handle());
  delete &A;
  EXPECT_EQ(WindowSystem().Focus(), nullptr);
  EXPECT_EQ(WindowSystem().Capture(), nullptr);
  Screen.Click(5, 5);  // nothing dangles
}

TEST_F(ToolkitTest, HandlerThatDestroysItsSenderIsSafe) {
  auto* Box = &Make<TBox>(*Form, Form, "Box", TRect::FromBounds(0, 0, 20, 20));
  Box->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { delete Box; };
  Screen.Click(5, 5);
  EXPECT_EQ(Form->ControlCount(), 0);
}

TEST_F(ToolkitTest, EscapingExceptionShowsMessageBoxAndLoopGoesOn) {
  Form->OnClick = [](TObject*) { throw Exception("Something broke"); };
  Screen.Click(100, 100);
  ASSERT_TRUE(WindowSystem().HasOverlay());
  Log.clear();
  Screen.Click(10, 10);  // modal: the form hears nothing
  EXPECT_TRUE(Log.empty());
  Screen.Key(VK_RETURN);
  EXPECT_FALSE(WindowSystem().HasOverlay());
  Screen.Click(10, 10);
  EXPECT_FALSE(Log.empty());
}

// The message box breaks its text into words at any white space and wraps them
// greedily, cutting after three lines: each text paints exactly as its words joined
// by single spaces do, and one that needs more lines than that differs from it.
TEST_F(ToolkitTest, MessageBoxWrapsWordsAtAnyWhiteSpace) {
  const auto Picture = [&](const std::string& Text) {
    WindowSystem().PushOverlay(std::make_unique<TMessageBox>(Text));
    WindowSystem().Invalidate(Screen.Surface().BoundsRect());
    WindowSystem().PaintDamage();
    std::vector<std::uint32_t> Shot = Screen.Snapshot();
    Screen.Key(VK_ESCAPE);
    EXPECT_FALSE(WindowSystem().HasOverlay());
    return Shot;
  };
  const std::string Long = "Cannot read the layout because the property Width of Button1 holds a value "
                           "that is not a number at line 12, column 5 of the description, so the form "
                           "keeps the values it had before the description was read";
  const struct {
    std::string Text;
    std::string Spaced;  // the same words, one space apart
  } Cases[] = {
      {"Something broke", "Something broke"},
      {"  Something \t broke\n", "Something broke"},
      {"One\ntwo\rthree\vfour\ffive\t\tsix", "One two three four five six"},
      {"\n\t" + Long + "\n", Long},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Spaced);
    EXPECT_EQ(tk::test::DiffCount(Picture(C.Text), Picture(C.Spaced)), 0);
  }
  // Past three lines the rest is cut: a longer text still paints as the long one.
  EXPECT_EQ(tk::test::DiffCount(Picture(Long + " and then some more words"), Picture(Long)), 0);
  EXPECT_NE(tk::test::DiffCount(Picture("Something"), Picture("Something broke")), 0);
}

// A control derived straight from the control base: no window, no canvas. The paint
// walk must not take it for a graphic control; what it draws through the paint hook
// lands at its own place, clipped to its area.
class TBare : public TControl {
 public:
  explicit TBare(TComponent* AOwner, TColor AFill = clNone) : TControl(AOwner), Fill(AFill) {}
  TColor Fill;
  int Painted = 0;

 protected:
  void PaintOnParent(const TDeviceContext& DC) override {
    ++Painted;
    if (Fill == clNone) return;
    TCanvas C;
    C.SetDeviceContext(DC);
    C.Brush().SetColor(Fill);
    C.FillRect({-5, -5, Width() + 5, Height() + 5});
  }
};

class TPlainBare : public TControl {
 public:
  using TControl::TControl;
};

TEST_F(ToolkitTest, ControlWithoutWindowOrCanvasPaintsThroughTheHookOnly) {
  Make<TPlainBare>(*Form, Form, "Plain", TRect::FromBounds(10, 10, 20, 20));
  auto& Drawn = Make<TBare>(*Form, Form, "Drawn", TRect::FromBounds(40, 40, 10, 10), clBlue);
  Screen.Process();
  EXPECT_GE(Drawn.Painted, 1);
  EXPECT_EQ(Screen.Pixel(20, 20), ColorToRGB(clBtnFace));  // nothing to show
  EXPECT_EQ(Screen.Pixel(40, 40), clBlue);
  EXPECT_EQ(Screen.Pixel(49, 49), clBlue);
  EXPECT_EQ(Screen.Pixel(39, 39), ColorToRGB(clBtnFace));  // clipped to its area
  EXPECT_EQ(Screen.Pixel(50, 50), ColorToRGB(clBtnFace));
  // And it takes its parent's input for its area like any control without a window.
  Screen.Click(15, 16);
  EXPECT_EQ(Log, (std::vector<std::string>{"Plain down0 5,6", "Plain click", "Plain up0 5,6"}));
}

// Paint messages sent from outside carry no canvas: whatever the integer parameters
// say, nothing is drawn and nothing is dereferenced.
TEST_F(ToolkitTest, SentPaintMessagesWithAnyParameterAreHarmless) {
  auto& Box = Make<TBox>(*Form, Form, "Box", TRect::FromBounds(10, 10, 50, 50), clRed);
  Make<TSeeThrough>(*Form, Form, "Over", TRect::FromBounds(30, 30, 50, 50));
  Screen.Process();
  const std::vector<std::uint32_t> Before = Screen.Snapshot();
  const int PaintsBefore = WindowSystem().PaintCount();
  for (const HWND H : {Box.Handle(), Form->Handle(), dynamic_cast<TWinControl*>(Form->Controls(1))->Handle()})
    for (const WPARAM W : {WPARAM{0}, WPARAM{1}, WPARAM{0xDEADBEEF}, ~WPARAM{0}})
      for (const LPARAM L : {LPARAM{0}, LPARAM{-1}}) {
        SendMessage(H, WM_ERASEBKGND, W, L);
        EXPECT_EQ(SendMessage(H, WM_PAINT, W, L), 0);
      }
  EXPECT_EQ(WindowSystem().PaintCount(), PaintsBefore);
  EXPECT_FALSE(WindowSystem().HasDamage());
  EXPECT_EQ(tk::test::DiffCount(Before, Screen.Snapshot()), 0);
}

TEST(ComponentTest, OwnerDestroysInReverseCreationOrderAndFreeNotificationTells) {
  std::vector<std::string> Gone;
  struct TWatched : TComponent {
    TWatched(TComponent* O, std::vector<std::string>* G, std::string N) : TComponent(O), Out(G) {
      SetName(std::move(N));
    }
    ~TWatched() override { Out->push_back(Name()); }
    std::vector<std::string>* Out;
  };
  struct TListener : TComponent {
    using TComponent::TComponent;
    TComponent* Heard = nullptr;
    void Notification(TComponent* C, TOperation Op) override {
      if (Op == TOperation::opRemove) Heard = C;
    }
  };
  TListener Listener(nullptr);
  {
    TComponent Owner(nullptr);
    new TWatched(&Owner, &Gone, "a");
    auto* B = new TWatched(&Owner, &Gone, "b");
    new TWatched(&Owner, &Gone, "c");
    EXPECT_EQ(Owner.ComponentCount(), 3);
    EXPECT_EQ(Owner.Components(1), B);
    B->FreeNotification(&Listener);
    delete B;
    EXPECT_EQ(Listener.Heard, B);
    EXPECT_EQ(Owner.ComponentCount(), 2);
  }
  EXPECT_EQ(Gone, (std::vector<std::string>{"b", "c", "a"}));
}

}  // namespace

namespace {

TEST_F(ToolkitTest, InputForAControlAtTheEdgeOfTheCoordinateRangeSaturates) {
  // Found by fuzzing: the point relative to a far-away control overflowed.
  auto& Far = Make<TBox>(*Form, Form, "Far", TRect::FromBounds(0, 0, 10, 10));
  Far.SetBounds(INT_MIN + 5, INT_MIN + 5, 10, 10);
  Make<TDot>(*Form, Form, "Dot", TRect::FromBounds(INT_MIN + 5, INT_MIN + 5, 10, 10), clRed);
  SetCapture(Far.Handle());
  Screen.MoveTo(300, 200);
  Screen.Press();
  Screen.Release();
  ASSERT_FALSE(Log.empty());
  EXPECT_EQ(Log.front().rfind("Far down0", 0), 0u);
  Log.clear();
  SendMessage(Form->Handle(), WM_LBUTTONDOWN, 0, MakeLParam(5, 5));  // misses the far dot
  EXPECT_EQ(Log, (std::vector<std::string>{"Form down0 5,5"}));
}

}  // namespace

// A program's own control classes, one of each kind.
class TOwnGraphic : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
};
class TOwnCustom : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
};

// Whether a control is windowed, asked of every class the controls come in: the
// answer the window tree uses must be dynamic_cast's, the same object through a
// pointer to a control and through a pointer to a constant one.
TEST_F(ToolkitTest, AControlIsAWindowedControlExactlyWhenItsClassHasAWindow) {
  struct TCase {
    const char* Class;
    std::function<TControl*(TForm*)> Make;
    bool Windowed;
  };
  const TCase Cases[] = {
      {"TLabel", [](TForm* F) { return new TLabel(F); }, false},
      {"TShape", [](TForm* F) { return new TShape(F); }, false},
      {"TGraphicControl subclass", [](TForm* F) { return new TOwnGraphic(F); }, false},
      {"TEdit", [](TForm* F) { return new TEdit(F); }, true},
      {"TMemo", [](TForm* F) { return new TMemo(F); }, true},
      {"TButton", [](TForm* F) { return new TButton(F); }, true},
      {"TCheckBox", [](TForm* F) { return new TCheckBox(F); }, true},
      {"TPanel", [](TForm* F) { return new TPanel(F); }, true},
      {"TCustomControl subclass", [](TForm* F) { return new TOwnCustom(F); }, true},
      {"TForm", [](TForm* F) { return F; }, true},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Class);
    TControl* C = Case.Make(Form);
    const TControl* Constant = C;
    TWinControl* Expected = Case.Windowed ? static_cast<TWinControl*>(C) : nullptr;
    EXPECT_EQ(C->AsWinControl(), Expected);
    EXPECT_EQ(Constant->AsWinControl(), Expected);
    EXPECT_EQ(AsWinControl(C), Expected);
    EXPECT_EQ(AsWinControl(Constant), Expected);
    EXPECT_EQ(dynamic_cast<TWinControl*>(C), Expected);
  }
  EXPECT_EQ(AsWinControl(static_cast<TControl*>(nullptr)), nullptr);
  EXPECT_EQ(AsWinControl(static_cast<const TControl*>(nullptr)), nullptr);
}

// ---------------------------------------------------------------- lifetimes
//
// Code that calls out (virtual steps, user handlers) may have components destroyed
// under it; a walk over a list of them must skip the dead and never touch them again.

namespace {

// A component that records what it hears and, when told, runs a probe action once.
struct TEar : TComponent {
  TEar(std::vector<TComponent*>* AHeard, int AId) : TComponent(nullptr), Heard(AHeard), Id(AId) {}
  std::vector<TComponent*>* Heard;
  int Id;
  std::function<void()> OnHear;
  std::vector<int>* Order = nullptr;
  void Notification(TComponent* C, TOperation Op) override {
    if (Op != TOperation::opRemove) return;
    if (Heard) Heard->push_back(C);
    if (Order) Order->push_back(Id);
    if (auto F = std::exchange(OnHear, nullptr)) F();
  }
};

TEST(LifetimeTest, FreeNotificationsGoOutInTheOrderOfRegistration) {
  // Registered in an order that differs from creation (and so from address) order;
  // one link undone and made again goes to the end.
  std::vector<std::unique_ptr<TEar>> Ears;
  std::vector<int> Order;
  for (int I = 0; I < 24; ++I) {
    Ears.push_back(std::make_unique<TEar>(nullptr, I));
    Ears.back()->Order = &Order;
  }
  std::vector<int> Expected;
  auto* Subject = new TComponent(nullptr);
  for (int I = 0; I < 24; ++I) {
    const int Id = (I * 7 + 5) % 24;
    Subject->FreeNotification(Ears[static_cast<std::size_t>(Id)].get());
    Expected.push_back(Id);
  }
  Subject->FreeNotification(Ears[3].get());  // already there: keeps its place
  Subject->RemoveFreeNotification(Ears[12].get());
  Subject->FreeNotification(Ears[12].get());
  std::erase(Expected, 12);
  Expected.push_back(12);
  delete Subject;
  EXPECT_EQ(Order, Expected);
}

TEST(LifetimeTest, ListenerDestroyingAnotherListenerIsSafe) {
  std::vector<TComponent*> HeardA, HeardB, HeardC;
  auto* A = new TEar(&HeardA, 1);
  auto* B = new TEar(&HeardB, 2);
  auto* C = new TEar(&HeardC, 3);
  auto* Subject = new TComponent(nullptr);
  Subject->FreeNotification(A);
  Subject->FreeNotification(B);
  Subject->FreeNotification(C);
  // A, told first, destroys B (still waiting for its turn) and C (which watches A too).
  A->FreeNotification(C);
  A->OnHear = [&] {
    delete B;
    delete C;
  };
  delete Subject;
  EXPECT_EQ(HeardA, (std::vector<TComponent*>{Subject, C}));  // C went while A listened
  EXPECT_TRUE(HeardB.empty());
  EXPECT_TRUE(HeardC.empty());
  delete A;
}

// A graphic child that runs a probe when its parent's colour reaches it.
class TColorProbe : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  std::function<void()> OnParentColor;
  int Heard = 0;

 protected:
  void ParentColorChanged() override {
    ++Heard;
    TGraphicControl::ParentColorChanged();
    if (auto F = std::exchange(OnParentColor, nullptr)) F();
  }
};

TEST_F(ToolkitTest, ChildDestroyingASiblingWhileTheParentColourSpreadsIsSafe) {
  auto& Panel = Make<TBox>(*Form, Form, "Panel", TRect::FromBounds(10, 10, 200, 100));
  Panel.SetParentColor(true);
  auto& First = Make<TColorProbe>(*Form, &Panel, "First", TRect::FromBounds(0, 0, 10, 10));
  auto* Second = &Make<TColorProbe>(*Form, &Panel, "Second", TRect::FromBounds(20, 0, 10, 10));
  auto& Third = Make<TColorProbe>(*Form, &Panel, "Third", TRect::FromBounds(40, 0, 10, 10));
  for (TColorProbe* P : {&First, Second, &Third}) P->SetParentColor(true);
  First.OnParentColor = [&] { delete std::exchange(Second, nullptr); };
  Form->SetColor(clNavy);
  EXPECT_EQ(Second, nullptr);
  EXPECT_EQ(Panel.ControlCount(), 2);
  EXPECT_EQ(First.Color(), clNavy);
  EXPECT_EQ(Third.Color(), clNavy);
  EXPECT_EQ(Third.Heard, 2);  // once from SetParentColor, once from the form
}

// A menu item without an owner that counts its destruction and may take a peer with it.
struct TPairedItem : TMenuItem {
  TPairedItem(std::vector<std::string>& AGone, std::string ALabel)
      : TMenuItem(nullptr), Gone(AGone), Label(std::move(ALabel)) {}
  std::vector<std::string>& Gone;
  std::string Label;
  TMenuItem* Peer = nullptr;
  ~TPairedItem() override {
    Gone.push_back(Label);
    delete std::exchange(Peer, nullptr);
  }
};

TEST(LifetimeTest, MenuItemDestroyingAPeerWithTheMenuIsSafe) {
  std::vector<std::string> Gone;
  auto* Menu = new TPopupMenu(nullptr);
  auto* First = new TPairedItem(Gone, "First");
  auto* Second = new TPairedItem(Gone, "Second");
  auto* Third = new TPairedItem(Gone, "Third");
  First->Peer = Second;
  Menu->Add(First);
  Menu->Add(Second);
  Menu->Add(Third);
  const auto SecondAlive = Second->AliveToken();
  delete Menu;
  // Each unowned item went exactly once, Second with First and not again by the menu.
  EXPECT_TRUE(SecondAlive.expired());
  EXPECT_EQ(Gone, (std::vector<std::string>{"First", "Second", "Third"}));
}

TEST_F(ToolkitTest, PopupHandlerDestroyingItsMenuIsSafe) {
  auto* Menu = new TPopupMenu(Form);
  auto* Item = new TMenuItem(Menu);
  Menu->Add(Item);
  Menu->OnPopup = [&](TObject*) { delete std::exchange(Menu, nullptr); };
  TPopupMenu* Opened = Menu;
  Opened->Popup(50, 50);
  EXPECT_EQ(Menu, nullptr);
  EXPECT_FALSE(WindowSystem().HasOverlay());
}

}  // namespace
