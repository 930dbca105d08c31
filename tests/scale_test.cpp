// The screen at a scale: every control's device rectangle is its logical one scaled by
// its edges, grab squares are hit on the device pixels they are drawn on, one-pixel
// lines are floor(scale) wide and text comes from glyphs of the scaled size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "handles/handle/Handles.h"
#include "handles/design/LayoutEditor.h"
#include "support/TestScreen.h"
#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/controls/StdCtrls.h"
#include "toolkit/window/Forms.h"
#include "toolkit/window/WindowSystem.h"

namespace tk::test {
namespace {

// A 400 x 300 form with one panel at odd logical edges (101, 77, 89 x 41), framed by a
// stretch handle: its squares and ghost land between device pixels at most scales.
handles::TStretchHandle* FramedPanel(TForm& Form) {
  Form.SetClientSize(400, 300);
  auto* Target = new TPanel(&Form);
  Target->SetParent(&Form);
  Target->SetBounds(101, 77, 89, 41);
  auto* Handle = new handles::TStretchHandle(&Form);
  Handle->SetParent(&Form);
  Handle->AttachControl(Target);
  return Handle;
}

constexpr double Scales[] = {1, 1.25, 1.5, 1.75, 2, 3};

TEST(ScaleMapping, EdgesAreMonotonicAndPixelsMapBackExactly) {
  for (const double S : Scales) {
    SCOPED_TRACE(S);
    EXPECT_EQ(ScaleLine(S), std::max(1, static_cast<int>(std::floor(S))));
    for (std::int64_t L = -300; L <= 300; ++L) {
      const std::int64_t From = ScaleEdge(L, S), To = ScaleEdge(L + 1, S);
      ASSERT_LT(From, To) << "logical pixel " << L << " covers no device pixel";
      ASSERT_EQ(From, static_cast<std::int64_t>(std::floor(static_cast<double>(L) * S + 0.5)));
      // Every device pixel of the logical pixel maps back to it, and only those.
      for (std::int64_t D = From; D < To; ++D) ASSERT_EQ(UnscalePixel(D, S), L) << "device " << D;
    }
  }
}

TEST(ScaleSurface, SizesFollowTheScaleAndStayInRange) {
  TSurface S;
  S.ResizeLogical(788, 437);
  EXPECT_EQ(S.Width(), 788);
  S.SetScale(2);
  EXPECT_EQ(S.Width(), 1576);
  EXPECT_EQ(S.Height(), 874);
  EXPECT_EQ(S.LogicalBounds(), (TRect{0, 0, 788, 437}));
  S.SetScale(1.5);
  EXPECT_EQ(S.Width(), 1182);
  EXPECT_EQ(S.Height(), 656);  // 655.5 rounds up
  // Out of range and nonsense scales are held to [1, 4].
  for (const double Bad : {0.0, -2.0, std::nan(""), 0.5}) {
    S.SetScale(Bad);
    EXPECT_EQ(S.Scale(), 1);
  }
  S.SetScale(100);
  EXPECT_EQ(S.Scale(), 4);
  // A logical size beyond the cap keeps to what the capped pixels hold.
  S.ResizeLogical(MaxSurfaceSide, 10);
  EXPECT_EQ(S.Width(), MaxSurfaceSide);
  EXPECT_EQ(S.LogicalWidth(), MaxSurfaceSide / 4);
}

// A form of panels that touch each other, with the form's own colour around them.
class TTiles : public TForm {
 public:
  explicit TTiles(TComponent* AOwner) : TForm(AOwner) {
    SetBounds(0, 0, 216, 139);  // client 200 x 100
    SetColor(clWhite);
    const TColor Colors[] = {RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 200), RGB(150, 150, 0)};
    for (int I = 0; I < 4; ++I) {
      auto* P = new TPanel(this);
      P->SetParent(this);
      P->SetBevelOuter(TPanelBevel::bvNone);
      P->SetCaption("");
      P->SetColor(Colors[I]);
      // Odd positions and sizes, so that fractional scales round both ways.
      P->SetBounds(7 + 23 * I, 11 + (I % 2) * 3, 23, 17 + I);
      Tiles.push_back(P);
    }
  }
  std::vector<TPanel*> Tiles;
};

TEST(ScaleScreen, EveryControlsDeviceRectangleIsItsScaledLogicalOne) {
  for (const double S : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(S);
    TTestScreen Screen(S);
    auto& Form = Screen.CreateForm<TTiles>();
    ASSERT_EQ(Screen.Surface().Width(), ScaleEdge(Form.ClientWidth(), S));
    for (TPanel* P : Form.Tiles) {
      const TRect L = P->BoundsRect();
      const TRect D{static_cast<int>(ScaleEdge(L.Left, S)), static_cast<int>(ScaleEdge(L.Top, S)),
                    static_cast<int>(ScaleEdge(L.Right, S)), static_cast<int>(ScaleEdge(L.Bottom, S))};
      const TColor C = P->Color();
      // All of the device rectangle, and nothing of the rows and columns around it.
      EXPECT_EQ(CountPixels(Screen.Surface(), D, C), D.Width() * D.Height());
      EXPECT_NE(Screen.Pixel(D.Left - 1, D.Top), C);
      EXPECT_NE(Screen.Pixel(D.Right, D.Top), C);
      EXPECT_NE(Screen.Pixel(D.Left, D.Top - 1), C);
      EXPECT_NE(Screen.Pixel(D.Left, D.Bottom), C);
    }
  }
}

// Whatever device pixel of a panel the pointer presses, the panel is pressed; the
// device pixel just outside presses the one beside it or the form.
class TPressed : public TTiles {
 public:
  explicit TPressed(TComponent* AOwner) : TTiles(AOwner) {
    for (TPanel* P : Tiles)
      P->OnMouseDown = [this, P](TObject*, TMouseButton, TShiftState, int X, int Y) {
        Hit = P;
        At = {X, Y};
      };
  }
  TPanel* Hit = nullptr;
  TPoint At;
};

TEST(ScaleScreen, APressOnAnyDevicePixelOfAControlReachesItInLogicalPixels) {
  for (const double S : {1.0, 1.25, 1.5, 2.0, 3.0}) {
    SCOPED_TRACE(S);
    TTestScreen Screen(S);
    auto& Form = Screen.CreateForm<TPressed>();
    for (TPanel* P : Form.Tiles) {
      const TRect L = P->BoundsRect();
      for (const TPoint Corner : {TPoint{L.Left, L.Top}, TPoint{L.Right - 1, L.Bottom - 1}}) {
        // Both ends of the device pixels that draw this logical pixel.
        for (const int Edge : {0, 1}) {
          const auto DX = ScaleEdge(Corner.X + Edge, S) - Edge, DY = ScaleEdge(Corner.Y + Edge, S) - Edge;
          Form.Hit = nullptr;
          Screen.MoveToDevice(static_cast<int>(DX), static_cast<int>(DY));
          Screen.Press();
          Screen.Release();
          EXPECT_EQ(Form.Hit, P);
          EXPECT_EQ(Form.At, (TPoint{Corner.X - L.Left, Corner.Y - L.Top}));
        }
      }
    }
  }
}

TRect DeviceRect(const TRect& L, double S) {
  return {ClampToInt(ScaleEdge(L.Left, S)), ClampToInt(ScaleEdge(L.Top, S)), ClampToInt(ScaleEdge(L.Right, S)),
          ClampToInt(ScaleEdge(L.Bottom, S))};
}

// The eight grab squares of a handle around one control, drawn where they are hit:
// every device pixel of a square shows the handle's colour, and the pointer on its
// first and last device pixels shows that square's sizing cursor.
TEST(ScaleScreen, EveryGrabSquareIsHitOnTheDevicePixelsItIsDrawnOn) {
  for (const double S : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0}) {
    SCOPED_TRACE(S);
    TTestScreen Screen(S);
    auto& Form = Screen.CreateForm<TForm>();
    auto* Handle = FramedPanel(Form);
    const TControl* Target = Handle->AttachedControls().front();
    Screen.Process();
    // The squares, 5 across, lie in the corners and the middles of the sides of a frame
    // 2 pixels outside the control.
    const int FL = 99, FT = 75, FR = 192, FB = 120, HW = (FR - FL) / 2, HH = (FB - FT) / 2;
    const struct {
      TRect Square;
      TCursor Cursor;
    } Squares[] = {
        {{FL, FT, FL + 5, FT + 5}, crSizeNWSE},
        {{FR - 5, FT, FR, FT + 5}, crSizeNESW},
        {{FR - 5, FB - 5, FR, FB}, crSizeNWSE},
        {{FL, FB - 5, FL + 5, FB}, crSizeNESW},
        {{FL + HW - 2, FT, FL + HW + 3, FT + 5}, crSizeNS},
        {{FL + HW - 2, FB - 5, FL + HW + 3, FB}, crSizeNS},
        {{FL, FT + HH - 2, FL + 5, FT + HH + 3}, crSizeWE},
        {{FR - 5, FT + HH - 2, FR, FT + HH + 3}, crSizeWE},
    };
    for (const auto& Q : Squares) {
      const TRect D = DeviceRect(Q.Square, S);
      SCOPED_TRACE(testing::Message() << "square at " << Q.Square.Left << "," << Q.Square.Top);
      EXPECT_LE(std::abs(D.Width() - ScaleEdge(5, S)), 1);
      EXPECT_EQ(CountPixels(Screen.Surface(), D, Handle->Color()), D.Width() * D.Height());
      // The first and last device pixels of the square's middle pixel, and of its pixel
      // at the frame's outer corner (the zones' own table decides its other pixels).
      const TPoint Mid{Q.Square.Left + 2, Q.Square.Top + 2};
      const TPoint Outer{Q.Square.Left == FL ? FL : Q.Square.Right - 1, Q.Square.Top == FT ? FT : Q.Square.Bottom - 1};
      for (const TPoint L : {Mid, Outer})
        for (const int End : {0, 1}) {
          const int X = ClampToInt(ScaleEdge(L.X + End, S) - End), Y = ClampToInt(ScaleEdge(L.Y + End, S) - End);
          Screen.MoveToDevice(X, Y);
          EXPECT_EQ(Screen.Cursor(), Q.Cursor) << "device " << X << "," << Y;
        }
    }
    // A press on the bottom-right square's last device pixel and a drag by 10 logical
    // pixels sizes the control by exactly that much.
    const TRect BR = DeviceRect(Squares[2].Square, S);
    Screen.MoveToDevice(BR.Right - 1, BR.Bottom - 1);
    Screen.Press();
    Screen.MoveToDevice(ClampToInt(BR.Right - 1 + ScaleEdge(10, S)), ClampToInt(BR.Bottom - 1 + ScaleEdge(10, S)));
    Screen.Release();
    EXPECT_EQ(Target->BoundsRect(), (TRect{101, 77, 200, 128}));
  }
}

// Every device pixel drawn for a grab square takes that square's zone: the hover shows
// its sizing cursor, and a press on the square's innermost pixel and a drag by 10
// logical pixels moves exactly the edges that square sizes. Panels of even and of odd
// sizes, as the squares in the middle of the sides sit half a pixel apart for the two.
TEST(ScaleScreen, EveryDevicePixelOfEveryGrabSquareSizesWithThatSquare) {
  struct TSquare {
    const char* Name;
    TCursor Cursor;
    int MoveLeft, MoveTop, MoveRight, MoveBottom;  // edges a drag carries (1) or keeps (0)
  };
  const TSquare Squares[] = {
      {"top-left", crSizeNWSE, 1, 1, 0, 0},  {"top-right", crSizeNESW, 0, 1, 1, 0},
      {"bottom-right", crSizeNWSE, 0, 0, 1, 1}, {"bottom-left", crSizeNESW, 1, 0, 0, 1},
      {"top", crSizeNS, 0, 1, 0, 0},         {"bottom", crSizeNS, 0, 0, 0, 1},
      {"left", crSizeWE, 1, 0, 0, 0},        {"right", crSizeWE, 0, 0, 1, 0},
  };
  // The squares as the handle paints them, on the frame 2 pixels around the control.
  const auto SquareAt = [](const TRect& Control, int I) {
    const int FL = Control.Left - 2, FT = Control.Top - 2, FR = Control.Right + 2, FB = Control.Bottom + 2;
    const int HW = (FR - FL) / 2, HH = (FB - FT) / 2;
    const TRect All[] = {
        {FL, FT, FL + 5, FT + 5},           {FR - 5, FT, FR, FT + 5},
        {FR - 5, FB - 5, FR, FB},           {FL, FB - 5, FL + 5, FB},
        {FL + HW - 2, FT, FL + HW + 3, FT + 5}, {FL + HW - 2, FB - 5, FL + HW + 3, FB},
        {FL, FT + HH - 2, FL + 5, FT + HH + 3}, {FR - 5, FT + HH - 2, FR, FT + HH + 3},
    };
    return All[I];
  };
  struct TPanelSize {
    int cx, cy;
  };
  for (const double S : {1.0, 1.25, 1.5, 2.0, 3.0})
    for (const TPanelSize Size : {TPanelSize{89, 41}, TPanelSize{90, 42}}) {
      SCOPED_TRACE(testing::Message() << "scale " << S << ", panel " << Size.cx << " x " << Size.cy);
      const TRect Control = TRect::FromBounds(101, 77, Size.cx, Size.cy);
      {
        TTestScreen Screen(S);
        auto& Form = Screen.CreateForm<TForm>();
        auto* Handle = FramedPanel(Form);
        Handle->AttachedControls().front()->SetBounds(Control.Left, Control.Top, Size.cx, Size.cy);
        Screen.Process();
        for (int I = 0; I < 8; ++I) {
          const TRect D = DeviceRect(SquareAt(Control, I), S);
          ASSERT_EQ(CountPixels(Screen.Surface(), D, Handle->Color()), D.Width() * D.Height()) << Squares[I].Name;
          for (int Y = D.Top; Y < D.Bottom; ++Y)
            for (int X = D.Left; X < D.Right; ++X) {
              Screen.MoveToDevice(X, Y);
              EXPECT_EQ(Screen.Cursor(), Squares[I].Cursor) << Squares[I].Name << " square, device " << X << "," << Y;
            }
        }
      }
      for (int I = 0; I < 8; ++I) {
        SCOPED_TRACE(Squares[I].Name);
        TTestScreen Screen(S);
        auto& Form = Screen.CreateForm<TForm>();
        auto* Handle = FramedPanel(Form);
        TControl* Target = Handle->AttachedControls().front();
        Target->SetBounds(Control.Left, Control.Top, Size.cx, Size.cy);
        Screen.Process();
        // The square's logical pixel nearest the middle of the control.
        const TRect Q = SquareAt(Control, I);
        const TPoint Middle{Control.Left + Size.cx / 2, Control.Top + Size.cy / 2};
        const TPoint Inner{std::clamp(Middle.X, Q.Left, Q.Right - 1), std::clamp(Middle.Y, Q.Top, Q.Bottom - 1)};
        Screen.MoveTo(Inner.X, Inner.Y);
        Screen.Press();
        Screen.MoveTo(Inner.X + 10, Inner.Y + 10);
        Screen.Release();
        const TSquare& E = Squares[I];
        EXPECT_EQ(Target->BoundsRect(), (TRect{Control.Left + 10 * E.MoveLeft, Control.Top + 10 * E.MoveTop,
                                               Control.Right + 10 * E.MoveRight, Control.Bottom + 10 * E.MoveBottom}))
            << "pressed at " << Inner.X << "," << Inner.Y;
      }
    }
}

// A one-pixel line is floor(s) device pixels wide: a shape's outline at its left edge,
// counted along a row through its middle.
TEST(ScaleScreen, OnePixelLinesAreFloorOfTheScaleWide) {
  for (const double S : {1.0, 1.5, 2.0, 3.0}) {
    SCOPED_TRACE(S);
    TTestScreen Screen(S);
    auto& Form = Screen.CreateForm<TForm>();
    Form.SetColor(clWhite);
    auto* Box = new TShape(&Form);
    Box->SetParent(&Form);
    Box->SetBounds(20, 20, 40, 30);  // black pen, white brush
    Screen.Process();
    const int Row = ClampToInt(ScaleEdge(35, S));
    int Dark = 0;
    for (int X = ClampToInt(ScaleEdge(15, S)); X < ScaleEdge(40, S); ++X)
      if (Screen.Pixel(X, Row) == clBlack) ++Dark;
    EXPECT_EQ(Dark, ScaleLine(S));
    EXPECT_EQ(Screen.Pixel(ClampToInt(ScaleEdge(20, S)), Row), clBlack);  // where the logical edge is
  }
}

// The widest run of ink along a row through an 'l': its stem. At 2 it comes from a
// glyph rasterised at twice the size, not a doubled one-times glyph, and is about
// twice as wide.
double StemWidth(double S) {
  TTestScreen Screen(S);
  auto& Form = Screen.CreateForm<TForm>();
  Form.SetColor(clWhite);
  auto* Text = new TLabel(&Form);
  Text->SetParent(&Form);
  Text->Font().SetHeight(-40);
  Text->SetCaption("l");
  Text->SetBounds(10, 10, 60, 60);
  Screen.Process();
  const TRect D = DeviceRect(Text->BoundsRect(), S);
  double Best = 0;
  for (int Y = D.Top; Y < D.Bottom; ++Y) {
    double Ink = 0;  // coverage summed, so antialiased edges count by their share
    for (int X = D.Left; X < D.Right; ++X) Ink += 1.0 - GetRValue(Screen.Pixel(X, Y)) / 255.0;
    Best = std::max(Best, Ink);
  }
  return Best;
}

TEST(ScaleScreen, TextIsRasterisedAtTheScaledSize) {
  const double One = StemWidth(1), Two = StemWidth(2);
  ASSERT_GT(One, 1.5);
  EXPECT_NEAR(Two, 2 * One, 1.0);
}

// A drag draws its ghost (outline, squares and the size readout) by inverting pixels;
// at every scale, moving it about and cancelling leaves the screen exactly as it was,
// and repaints beneath it in the middle of the drag change nothing of that.
TEST(ScaleScreen, TheInvertedGhostRestoresEveryDevicePixel) {
  for (const double S : {1.25, 1.5, 2.0, 3.0}) {
    SCOPED_TRACE(S);
    TTestScreen Screen(S);
    auto& Form = Screen.CreateForm<TForm>();
    auto* Handle = FramedPanel(Form);
    const TControl* Target = Handle->AttachedControls().front();
    Screen.Process();
    const auto Before = Screen.Snapshot();
    Screen.PressAt(140, 95);
    for (int I = 1; I <= 30; ++I) {
      Screen.MoveTo(140 + I * 7 % 53, 95 + I * 5 % 41);
      if (I % 10 == 0) {
        Form.Invalidate();
        Screen.Process();
      }
    }
    EXPECT_NE(DiffCount(Before, Screen.Snapshot()), 0) << "no ghost drawn";
    Screen.Key(VK_ESCAPE);
    Screen.Release();
    EXPECT_EQ(Target->BoundsRect(), (TRect{101, 77, 190, 118}));
    EXPECT_EQ(DiffCount(Before, Screen.Snapshot()), 0);
  }
}

// The scale changes in the middle of a drag (the window moved to another screen): the
// ghost goes on at the new scale and, cancelled, leaves the screen as a fresh paint.
TEST(ScaleScreen, AScaleChangeMidDragLeavesNoDebris) {
  for (const double To : {2.0, 1.0, 1.5}) {
    SCOPED_TRACE(To);
    TTestScreen Screen(1.25);
    auto& Form = Screen.CreateForm<TForm>();
    Form.SetClientSize(300, 200);
    auto* Target = new TPanel(&Form);
    Target->SetParent(&Form);
    Target->SetBounds(51, 47, 89, 41);
    auto* Handle = new handles::TStretchHandle(&Form);
    Handle->SetParent(&Form);
    Handle->AttachControl(Target);
    Screen.Process();
    Screen.PressAt(90, 65);
    Screen.MoveTo(110, 80);
    WindowSystem().SetScale(To);
    Screen.Process();
    ASSERT_EQ(Screen.Surface().Width(), ScaleEdge(300, To));
    // The pointer now reports device pixels of the new scale.
    Screen.MoveToDevice(ClampToInt(ScaleEdge(120, To)), ClampToInt(ScaleEdge(90, To)));
    Screen.Key(VK_ESCAPE);
    Screen.Release();
    const auto After = Screen.Snapshot();
    Form.Invalidate();
    Screen.Process();
    EXPECT_EQ(DiffCount(After, Screen.Snapshot()), 0);
    EXPECT_EQ(Target->BoundsRect(), (TRect{51, 47, 140, 88}));
  }
}

// A window far beyond the surface's cap at a scale: the surface holds the capped device
// pixels and the logical pixels they hold whole; a press on its last device pixel
// lands on the last logical pixel shown; zero and negative sizes paint nothing.
TEST(ScaleScreen, HugeZeroAndNegativeWindowsAtAScale) {
  TTestScreen Screen(3);
  auto& Form = Screen.CreateForm<TForm>();
  TPoint Pressed{-1, -1};
  Form.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int X, int Y) { Pressed = {X, Y}; };
  Form.SetClientSize(1000000, 7);
  Screen.Process();
  EXPECT_EQ(Screen.Surface().Width(), MaxSurfaceSide);
  EXPECT_EQ(Screen.Surface().Height(), 21);
  EXPECT_EQ(Screen.Surface().LogicalWidth(), MaxSurfaceSide / 3);
  Screen.MoveToDevice(MaxSurfaceSide - 1, 20);
  Screen.Press();
  Screen.Release();
  EXPECT_EQ(Pressed, (TPoint{(MaxSurfaceSide - 1) / 3, 6}));
  for (const int Side : {0, -5}) {
    Form.SetClientSize(Side, Side);
    Screen.Process();
    EXPECT_EQ(Screen.Surface().Width(), 0);
    Screen.MoveToDevice(-3, -3);
    Screen.Press();
    Screen.Release();
  }
}

// Design mode's grid: each dot is its logical pixel's whole device block, at the
// scaled place of its grid point, and nothing between the dots changes.
TEST(ScaleScreen, GridDotsCoverTheirLogicalPixelsDeviceBlock) {
  for (const double S : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(S);
    TTestScreen Screen(S);
    auto& Form = Screen.CreateForm<TForm>();
    Form.SetClientSize(200, 120);
    auto* Editor = new handles::TLayoutEditor(&Form);
    Editor->Handle().SetGridX(8);
    Editor->Handle().SetGridY(8);
    Screen.Process();
    const TColor Face = Screen.Pixel(0, 0);
    Editor->SetActive(true);
    Screen.Process();
    for (const TPoint G : {TPoint{16, 16}, TPoint{48, 40}, TPoint{96, 64}}) {
      const TRect Block = DeviceRect(TRect::FromBounds(G.X, G.Y, 1, 1), S);
      const TColor Dot = Screen.Pixel(Block.Left, Block.Top);
      EXPECT_NE(Dot, Face) << G.X << "," << G.Y;
      EXPECT_EQ(CountPixels(Screen.Surface(), Block, Dot), Block.Width() * Block.Height());
      // The next logical pixel along and down shows the face.
      EXPECT_EQ(Screen.Pixel(Block.Right, Block.Top), Face);
      EXPECT_EQ(Screen.Pixel(Block.Left, Block.Bottom), Face);
    }
  }
}

}  // namespace
}  // namespace tk::test
