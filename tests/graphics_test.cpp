// Pixel-level checks of the drawing layer: edges, clipping, inverting figures, text and
// the change list the backend uploads from.
//
// Sections, in order: the canvas (edges, clipping, pens), the rubber band's inverting
// pen, more of the canvas, text, fonts, the surface (its change list and its size
// cap), a surface still of one colour, the focus rectangle's dots at every scale, PNG
// export.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "toolkit/gfx/Graphics.h"

using namespace tk;

namespace {

constexpr std::uint32_t Grey = 0xF0F0F0;

// A logical rectangle's device pixels at a scale, edge by edge.
TRect DeviceRectOf(const TRect& R, double Scale) {
  return {ClampToInt(ScaleEdge(R.Left, Scale)), ClampToInt(ScaleEdge(R.Top, Scale)),
          ClampToInt(ScaleEdge(R.Right, Scale)), ClampToInt(ScaleEdge(R.Bottom, Scale))};
}

// A canvas bound to a whole surface, with a deterministic non-uniform background so
// that inverting and blending operations cannot pass by accident.
class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Surface.Resize(40, 30);
    Canvas.SetDeviceContext({&Surface, {0, 0}, {Surface.BoundsRect()}});
    Surface.TakeChanged();
  }
  void Pattern() {
    for (int Y = 0; Y < Surface.Height(); ++Y)
      for (int X = 0; X < Surface.Width(); ++X)
        Surface.Row(Y)[X] = static_cast<std::uint32_t>((X * 37 + Y * 101) * 2654435761u) & 0xFFFFFFu;
    Surface.TakeChanged();
  }
  std::uint32_t At(int X, int Y) const { return Surface.Row(Y)[X]; }

  TSurface Surface;
  TCanvas Canvas;
};

bool OnBorder(const TRect& R, int X, int Y) {
  return R.Contains(Point(X, Y)) && (X == R.Left || X == R.Right - 1 || Y == R.Top || Y == R.Bottom - 1);
}

TEST_F(CanvasTest, FillRectExcludesRightColumnAndBottomRow) {
  Canvas.Brush().SetColor(clRed);
  Canvas.FillRect(Rect(2, 3, 7, 9));
  for (int Y = 0; Y < Surface.Height(); ++Y)
    for (int X = 0; X < Surface.Width(); ++X) {
      const bool Inside = X >= 2 && X < 7 && Y >= 3 && Y < 9;
      ASSERT_EQ(At(X, Y), Inside ? 0xFF0000u : Grey) << X << "," << Y;
    }
  EXPECT_EQ(Surface.TakeChanged(), std::vector<TRect>{Rect(2, 3, 7, 9)});

  Canvas.Brush().SetStyle(TBrushStyle::bsClear);
  Canvas.Brush().SetColor(clBlue);
  Canvas.FillRect(Rect(0, 0, 40, 30));
  EXPECT_EQ(At(0, 0), Grey);
}

TEST_F(CanvasTest, DrawingHonoursOriginAndEveryClipRect) {
  const std::vector<TRect> Clip{Rect(0, 0, 10, 10), Rect(12, 0, 20, 10), Rect(30, 20, 40, 30)};
  Canvas.SetDeviceContext({&Surface, {5, 6}, Clip});
  Canvas.Brush().SetColor(clBlack);
  Canvas.FillRect(Rect(0, 0, 30, 18));  // surface (5,6)-(35,24)
  for (int Y = 0; Y < Surface.Height(); ++Y)
    for (int X = 0; X < Surface.Width(); ++X) {
      bool Visible = false;
      for (const TRect& C : Clip) Visible = Visible || C.Contains(Point(X, Y));
      const bool Drawn = Visible && Rect(5, 6, 35, 24).Contains(Point(X, Y));
      ASSERT_EQ(At(X, Y), Drawn ? 0u : Grey) << X << "," << Y;
    }
  for (const TRect& R : Surface.TakeChanged()) {
    bool Inside = false;
    for (const TRect& C : Clip) Inside = Inside || C.Contains(R);
    EXPECT_TRUE(Inside) << R.Left << "," << R.Top << "," << R.Right << "," << R.Bottom;
  }

  // Nothing visible: nothing drawn, not even the whole surface.
  Canvas.SetDeviceContext({&Surface, {0, 0}, {}});
  Canvas.Brush().SetColor(clWhite);
  Canvas.FillRect(Rect(0, 0, 40, 30));
  EXPECT_EQ(At(20, 15), Grey);
}

// The rubber band: a black outline with a white inside in pmNotXor inverts exactly the
// border once and leaves the inside alone; the second identical call restores.
struct BandCase {
  int X1, Y1, X2, Y2;
};
class RubberBandTest : public CanvasTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(RubberBandTest, NotXorTwiceRestoresAndFirstInvertsOnlyTheBorder) {
  Pattern();
  Canvas.SetDeviceContext({&Surface, {1, 2}, {Rect(0, 0, 25, 30), Rect(25, 0, 40, 30)}});
  Canvas.Pen().SetColor(clBlack);
  Canvas.Pen().SetMode(TPenMode::pmNotXor);
  Canvas.Brush().SetColor(clWhite);
  const auto Before = Surface.Snapshot();
  const BandCase C = GetParam();
  Canvas.Rectangle(C.X1, C.Y1, C.X2, C.Y2);
  const TRect Figure = Rect(C.X1, C.Y1, C.X2, C.Y2).Normalized().Offset(1, 2);
  for (int Y = 0; Y < Surface.Height(); ++Y)
    for (int X = 0; X < Surface.Width(); ++X) {
      const std::uint32_t Old = Before[static_cast<std::size_t>(Y * Surface.Width() + X)];
      ASSERT_EQ(At(X, Y), OnBorder(Figure, X, Y) ? (~Old & 0xFFFFFFu) : Old) << X << "," << Y;
    }
  Canvas.Rectangle(C.X1, C.Y1, C.X2, C.Y2);
  EXPECT_EQ(Surface.Snapshot(), Before);
}

INSTANTIATE_TEST_SUITE_P(Figures, RubberBandTest,
                         ::testing::Values(BandCase{3, 4, 20, 15}, BandCase{20, 15, 3, 4},
                                           BandCase{20, 4, 3, 15}, BandCase{5, 5, 6, 20},
                                           BandCase{5, 5, 30, 6}, BandCase{7, 7, 8, 8},
                                           BandCase{7, 7, 9, 9}, BandCase{7, 7, 7, 20},
                                           BandCase{7, 7, 7, 7}, BandCase{-5, -5, 60, 10},
                                           BandCase{20, 3, 30, 12}));

TEST_F(CanvasTest, RectangleCopyModeOutlineAndFill) {
  Canvas.Pen().SetColor(clRed);
  Canvas.Brush().SetColor(clBlue);
  Canvas.Rectangle(8, 6, 2, 2);  // corners reversed
  for (auto [X, Y] : {std::pair{2, 2}, {7, 2}, {2, 5}, {7, 5}, {4, 2}, {2, 4}, {7, 3}, {5, 5}})
    EXPECT_EQ(At(X, Y), 0xFF0000u) << X << "," << Y;
  for (auto [X, Y] : {std::pair{3, 3}, {6, 3}, {3, 4}, {6, 4}}) EXPECT_EQ(At(X, Y), 0x0000FFu) << X << "," << Y;
  for (auto [X, Y] : {std::pair{8, 2}, {8, 5}, {2, 6}, {7, 6}, {1, 2}, {2, 1}}) EXPECT_EQ(At(X, Y), Grey) << X << "," << Y;

  Canvas.Brush().SetStyle(TBrushStyle::bsClear);
  Canvas.Pen().SetColor(clBlack);
  Canvas.Rectangle(10, 10, 14, 14);
  EXPECT_EQ(At(10, 10), 0u);
  EXPECT_EQ(At(11, 11), Grey);

  Canvas.Pen().SetStyle(TPenStyle::psClear);
  Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  Canvas.Rectangle(20, 20, 23, 23);
  EXPECT_EQ(At(20, 20), 0x0000FFu);
  EXPECT_EQ(At(22, 22), 0x0000FFu);
  EXPECT_EQ(At(23, 23), Grey);
}

TEST_F(CanvasTest, PenModesAreTheSixteenRasterOperations) {
  const std::uint32_t D = 0x0F33CC, P = 0x00FF55;  // pen RGB(0x00,0xFF,0x55)
  const std::uint32_t M = 0xFFFFFF;
  const std::uint32_t Expected[16] = {0,          M,          D,           ~D & M,     P,       ~P & M,
                                      (P | ~D) & M, P & ~D & M, (~P | D) & M, ~P & D & M, P | D,   ~(P | D) & M,
                                      P & D,      ~(P & D) & M, P ^ D,       ~(P ^ D) & M};
  Canvas.Pen().SetColor(RGB(0x00, 0xFF, 0x55));
  Canvas.Brush().SetStyle(TBrushStyle::bsClear);
  for (int Mode = 0; Mode < 16; ++Mode) {
    Surface.Row(0)[0] = D;
    Canvas.Pen().SetMode(static_cast<TPenMode>(Mode));
    Canvas.Rectangle(0, 0, 1, 1);
    EXPECT_EQ(At(0, 0), Expected[Mode]) << "mode " << Mode;
  }
}

TEST_F(CanvasTest, FocusRectInvertsAlternatePixelsOfTheOutlineAndUndoesItself) {
  Pattern();
  const auto Before = Surface.Snapshot();
  const TRect R = Rect(3, 4, 20, 13);
  Canvas.DrawFocusRect(R);
  int Inverted = 0;
  for (int Y = 0; Y < Surface.Height(); ++Y)
    for (int X = 0; X < Surface.Width(); ++X) {
      const std::uint32_t Old = Before[static_cast<std::size_t>(Y * Surface.Width() + X)];
      if (At(X, Y) == Old) continue;
      ASSERT_TRUE(OnBorder(R, X, Y)) << X << "," << Y;
      ASSERT_EQ(At(X, Y), Old ^ 0xFFFFFFu);
      ++Inverted;
      // Dotted: the next pixel along a horizontal edge is left alone.
      if (Y == R.Top && X + 1 < R.Right) {
        EXPECT_EQ(At(X + 1, Y), Before[static_cast<std::size_t>(Y * 40 + X + 1)]);
      }
    }
  const int Perimeter = 2 * (R.Width() + R.Height()) - 4;
  EXPECT_GE(Inverted, Perimeter / 2 - 2);
  EXPECT_LE(Inverted, Perimeter / 2 + 2);
  Canvas.DrawFocusRect(R);
  EXPECT_EQ(Surface.Snapshot(), Before);

  for (const TRect& Thin : {Rect(5, 5, 6, 20), Rect(5, 5, 30, 6), Rect(5, 5, 5, 20)}) {
    Canvas.DrawFocusRect(Thin);
    Canvas.DrawFocusRect(Thin);
    EXPECT_EQ(Surface.Snapshot(), Before);
  }
  Canvas.DrawFocusRect(Rect(9, 9, 9, 9));
  EXPECT_EQ(Surface.Snapshot(), Before);
}

TEST_F(CanvasTest, LineToExcludesTheEndPointAndMovesThePen) {
  Canvas.Pen().SetColor(clBlack);
  Canvas.MoveTo(2, 5);
  Canvas.LineTo(10, 5);
  EXPECT_EQ(Canvas.PenPos(), Point(10, 5));
  for (int X = 2; X < 10; ++X) EXPECT_EQ(At(X, 5), 0u) << X;
  EXPECT_EQ(At(10, 5), Grey);
  EXPECT_EQ(At(1, 5), Grey);
  Canvas.LineTo(10, 9);  // vertical, from the previous end
  EXPECT_EQ(At(10, 5), 0u);
  EXPECT_EQ(At(10, 8), 0u);
  EXPECT_EQ(At(10, 9), Grey);
  Canvas.MoveTo(0, 20);
  Canvas.LineTo(6, 26);  // diagonal
  for (int I = 0; I < 6; ++I) EXPECT_EQ(At(I, 20 + I), 0u) << I;
  EXPECT_EQ(At(6, 26), Grey);

  // A line far past the surface draws only its visible stretch.
  Canvas.MoveTo(-2000000000, 12);
  Canvas.LineTo(2000000000, 12);
  for (int X = 0; X < 40; ++X) ASSERT_EQ(At(X, 12), 0u) << X;
  EXPECT_EQ(At(0, 11), Grey);
}

TEST_F(CanvasTest, OperationsWithoutASurfaceDoNothing) {
  struct CountingCanvas : TCanvas {
    int Begins = 0, Ends = 0;
    void BeginDraw() override { ++Begins; }
    void EndDraw() override { ++Ends; }
  } C;
  C.FillRect(Rect(0, 0, 10, 10));
  C.Rectangle(0, 0, 5, 5);
  C.DrawFocusRect(Rect(0, 0, 5, 5));
  C.TextOut(0, 0, "x");
  EXPECT_EQ(C.Begins, 4);
  EXPECT_EQ(C.Ends, 4);
}

class TextTest : public CanvasTest {};

TEST_F(TextTest, TextDrawsDarkPixelsInsideItsCell) {
  Canvas.Font().SetColor(clBlack);
  Canvas.Brush().SetStyle(TBrushStyle::bsClear);
  const int W = Canvas.TextWidth("Hello");
  const int H = Canvas.TextHeight("Hello");
  EXPECT_GE(H, 13);
  EXPECT_LE(H, 20);
  EXPECT_GT(W, 15);
  EXPECT_LT(W, 60);
  EXPECT_GT(Canvas.TextWidth("Hello world"), W);
  EXPECT_EQ(Canvas.TextWidth(""), 0);

  Canvas.TextOut(4, 6, "Hello");
  int Dark = 0;
  for (int Y = 0; Y < Surface.Height(); ++Y)
    for (int X = 0; X < Surface.Width(); ++X) {
      if (At(X, Y) == Grey) continue;
      ASSERT_TRUE(Rect(4, 6, 4 + W, 6 + H).Contains(Point(X, Y))) << X << "," << Y;
      if ((At(X, Y) & 0xFF) < 80) ++Dark;
    }
  EXPECT_GT(Dark, 20);
}

TEST_F(TextTest, SolidBrushFillsTheCellAndTextRectClips) {
  Canvas.Font().SetColor(clBlack);
  Canvas.Brush().SetColor(clWhite);
  Canvas.TextOut(2, 2, "Hi");
  const int W = Canvas.TextWidth("Hi"), H = Canvas.TextHeight("Hi");
  EXPECT_EQ(At(2, 2), 0xFFFFFFu);                  // above the capitals: background
  EXPECT_EQ(At(2 + W - 1, 2), 0xFFFFFFu);
  EXPECT_EQ(At(2 + W, 2), Grey);
  EXPECT_EQ(At(2, 2 + H), Grey);

  Pattern();
  const auto Before = Surface.Snapshot();
  Canvas.Brush().SetStyle(TBrushStyle::bsClear);
  const TRect Limit = Rect(10, 10, 16, 30);
  Canvas.TextRect(Limit, 5, 12, "WWWWWW");
  bool Changed = false;
  for (int Y = 0; Y < Surface.Height(); ++Y)
    for (int X = 0; X < Surface.Width(); ++X) {
      if (At(X, Y) == Before[static_cast<std::size_t>(Y * 40 + X)]) continue;
      Changed = true;
      ASSERT_TRUE(Limit.Contains(Point(X, Y))) << X << "," << Y;
    }
  EXPECT_TRUE(Changed);
}

TEST(FontTest, StylesSizesAndFallback) {
  TCanvas C;
  const int Regular = C.TextWidth("Hello there");
  C.Font().SetStyle(fsBold);
  EXPECT_GT(C.TextWidth("Hello there"), Regular);
  C.Font().SetStyle(0);
  C.Font().SetHeight(-26);
  EXPECT_GT(C.TextWidth("Hello there"), Regular * 3 / 2);
  C.Font().SetHeight(-13);
  C.Font().SetName("No Such Font Family 42");
  EXPECT_GT(C.TextWidth("Hello there"), 0);

  TFont F;
  F.SetSize(8);
  EXPECT_EQ(F.Height(), -11);
  EXPECT_EQ(F.Size(), 8);
  EXPECT_EQ(F.PixelSize(), 11);
  F.SetHeight(20);  // a cell height: the em is smaller than the cell
  EXPECT_LT(F.PixelSize(), 20);
  EXPECT_NEAR(GetTextMetrics(F).Height, 20, 1);
  TFont G;
  int Changes = 0;
  G.OnChange = [&] { ++Changes; };
  G.Assign(F);
  EXPECT_EQ(G.Height(), 20);
  EXPECT_EQ(Changes, 1);
}

TEST(SurfaceTest, BorrowedPixelsAreDrawnIntoAndTheSurfaceTakesItsPictureBack) {
  constexpr TColor Grey = RGB(240, 240, 240);
  TSurface S(4, 3);
  S.TakeChanged();
  std::vector<std::uint32_t> Window(6 * 2, 0xDEADBEEF);
  S.Borrow(Window.data(), 6, 2);
  EXPECT_TRUE(S.Borrowed());
  EXPECT_EQ(S.Pixels(), Window.data());
  EXPECT_EQ(S.BoundsRect(), Rect(0, 0, 6, 2));
  // Fresh pixels show the form's grey and are all to be shown, as after Resize.
  EXPECT_EQ(S.PixelColor(5, 1), Grey);
  EXPECT_EQ(S.TakeChanged(), std::vector<TRect>{Rect(0, 0, 6, 2)});

  S.SetPixelColor(5, 1, clRed);
  EXPECT_EQ(Window[1 * 6 + 5], 0x00FF0000u);
  EXPECT_EQ(S.Snapshot(), Window);

  // Given back: the picture stays, in pixels of its own that the old owner may free.
  S.Unborrow();
  EXPECT_FALSE(S.Borrowed());
  std::fill(Window.begin(), Window.end(), 0u);
  EXPECT_NE(S.Pixels(), Window.data());
  EXPECT_EQ(S.PixelColor(5, 1), clRed);
  EXPECT_EQ(S.PixelColor(0, 0), Grey);

  // Resize after a borrow returns to pixels of its own as well.
  S.Borrow(Window.data(), 6, 2);
  S.Resize(3, 3);
  EXPECT_FALSE(S.Borrowed());
  S.SetPixelColor(0, 0, clRed);
  EXPECT_EQ(Window[0], 0x00F0F0F0u);
}

// Each side is capped; within the cap a size is kept as asked.
struct TCapCase {
  const char* Name;
  int Width, Height;
  int ExpectWidth, ExpectHeight;
};

class SurfaceCap : public ::testing::TestWithParam<TCapCase> {};

TEST_P(SurfaceCap, EachSideIsClampedToTheCap) {
  const TCapCase& C = GetParam();
  TSurface S(2, 2);
  S.Resize(C.Width, C.Height);
  EXPECT_EQ(S.Width(), C.ExpectWidth);
  EXPECT_EQ(S.Height(), C.ExpectHeight);
  EXPECT_EQ(S.Snapshot().size(), static_cast<std::size_t>(C.ExpectWidth) * static_cast<std::size_t>(C.ExpectHeight));
  if (C.ExpectWidth > 0 && C.ExpectHeight > 0) {
    // The last pixel is the surface's own: drawn and read back.
    S.SetPixelColor(C.ExpectWidth - 1, C.ExpectHeight - 1, clRed);
    EXPECT_EQ(S.PixelColor(C.ExpectWidth - 1, C.ExpectHeight - 1), clRed);
  }
  // Borrowed pixels obey the same cap: no row runs past the lender's.
  std::vector<std::uint32_t> Lent(static_cast<std::size_t>(C.ExpectWidth) * static_cast<std::size_t>(C.ExpectHeight));
  if (!Lent.empty()) {
    S.Borrow(Lent.data(), C.ExpectWidth, C.ExpectHeight);
    EXPECT_EQ(S.Width(), C.ExpectWidth);
    EXPECT_EQ(S.Height(), C.ExpectHeight);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SurfaceCap,
    ::testing::Values(TCapCase{"WideBeyond", 100000, 1, MaxSurfaceSide, 1},
                      TCapCase{"TallBeyond", 1, 100000, 1, MaxSurfaceSide},
                      TCapCase{"XLimit", 32767, 2, MaxSurfaceSide, 2},
                      TCapCase{"AtTheCap", MaxSurfaceSide, 1, MaxSurfaceSide, 1},
                      TCapCase{"Negative", -5, 7, 0, 7}, TCapCase{"Small", 3, 4, 3, 4}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Run in a child process whose address space is limited, so that the allocation fails
// as it would on a machine without the memory.
void ResizeBeyondTheMemory() {
  TSurface S(7, 5);
  S.SetPixelColor(6, 4, clRed);
  const auto Before = S.Snapshot();
  rlimit Limit{};
  getrlimit(RLIMIT_AS, &Limit);
  // The 1 GiB of a surface at the cap both ways cannot be had within 256 MiB more.
  std::ifstream Status("/proc/self/statm");
  std::size_t Pages = 0;
  Status >> Pages;
  Limit.rlim_cur = static_cast<rlim_t>(Pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256u << 20);
  if (setrlimit(RLIMIT_AS, &Limit) != 0) std::_Exit(3);
  bool Threw = false;
  try {
    S.Resize(MaxSurfaceSide, MaxSurfaceSide);
  } catch (const std::bad_alloc&) {
    Threw = true;
  }
  if (!Threw) std::_Exit(4);
  // The size still describes the pixels there are, so drawing stays inside them.
  if (S.Width() != 7 || S.Height() != 5 || S.Snapshot() != Before) std::_Exit(5);
  for (int Y = 0; Y < S.Height(); ++Y) std::fill_n(S.Row(Y), S.Width(), 0x123456u);
  std::_Exit(S.PixelColor(6, 4) == FromPixel(0x123456u) ? 0 : 6);
}

TEST(SurfaceDeathTest, AResizeThatCannotBeHadLeavesTheSurfaceAsItWas) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator ends the process on a failed allocation instead of
  // throwing, and its shadow memory does not fit a limited address space.
  GTEST_SKIP() << "needs the plain allocator";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ResizeBeyondTheMemory(), ::testing::ExitedWithCode(0), "");
}

// A copy has its own pixels: drawing on either leaves the other as it was, and the
// copy of a surface drawing into a window's borrowed pixels keeps its picture after the
// window's pixels change.
TEST(SurfaceTest, ACopyOwnsItsPixels) {
  std::vector<std::uint32_t> Window(6 * 4, 0);
  for (const bool Borrowing : {false, true}) {
    SCOPED_TRACE(Borrowing ? "borrowed" : "owned");
    TSurface S;
    S.SetScale(2);
    if (Borrowing)
      S.Borrow(Window.data(), 6, 4);
    else
      S.ResizeLogical(3, 2);
    S.SetPixelColor(1, 1, clRed);
    const TSurface Copy(S);
    EXPECT_EQ(Copy.Snapshot(), S.Snapshot());
    EXPECT_EQ(Copy.Scale(), 2);
    EXPECT_EQ(Copy.LogicalBounds(), S.LogicalBounds());
    EXPECT_NE(Copy.Pixels(), S.Pixels());
    S.SetPixelColor(1, 1, clBlue);
    if (Borrowing) Window[0] = 0x123456u;
    EXPECT_EQ(Copy.PixelColor(1, 1), clRed);
    EXPECT_EQ(Copy.PixelColor(0, 0), FromPixel(Grey));
    TSurface Assigned;
    Assigned = Copy;
    EXPECT_EQ(Assigned.Snapshot(), Copy.Snapshot());
  }
}

TEST(SurfaceTest, ChangedRectsCoalesce) {
  TSurface S(200, 100);
  EXPECT_EQ(S.TakeChanged(), std::vector<TRect>{Rect(0, 0, 200, 100)});
  EXPECT_FALSE(S.HasChanges());

  S.MarkChanged(Rect(0, 0, 10, 10));
  S.MarkChanged(Rect(10, 0, 20, 10));   // shares an edge
  S.MarkChanged(Rect(20, 10, 30, 20));  // meets only at a corner
  auto Changed = S.TakeChanged();
  ASSERT_EQ(Changed.size(), 2u);
  EXPECT_EQ(Changed[0], Rect(0, 0, 20, 10));
  EXPECT_EQ(Changed[1], Rect(20, 10, 30, 20));

  // A rectangle bridging two others merges all three, and the surface bounds cut.
  S.MarkChanged(Rect(0, 50, 10, 60));
  S.MarkChanged(Rect(40, 50, 50, 60));
  S.MarkChanged(Rect(5, 55, 45, 56));
  S.MarkChanged(Rect(190, 90, 300, 300));
  Changed = S.TakeChanged();
  ASSERT_EQ(Changed.size(), 2u);
  EXPECT_EQ(Changed[0], Rect(0, 50, 50, 60));
  EXPECT_EQ(Changed[1], Rect(190, 90, 200, 100));

  // One more separate rectangle than the list keeps: the bounding box instead.
  for (int I = 0; I < 32; ++I) S.MarkChanged(Rect(I * 4, I * 2, I * 4 + 2, I * 2 + 1));
  EXPECT_EQ(S.TakeChanged().size(), 32u);
  for (int I = 0; I < 33; ++I) S.MarkChanged(Rect(I * 4, I * 2, I * 4 + 2, I * 2 + 1));
  EXPECT_EQ(S.TakeChanged(), std::vector<TRect>{Rect(0, 0, 130, 65)});
}

TEST(SurfaceTest, ColoursAndPixelConversion) {
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
  EXPECT_EQ(ColorToRGB(clHighlight), RGB(0, 120, 215));
  EXPECT_EQ(ColorToRGB(cl3DDkShadow), RGB(105, 105, 105));
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  EXPECT_EQ(ColorToRGB(0x7F123456), 0x123456);
  TSurface S(4, 4);
  EXPECT_EQ(S.PixelColor(0, 0), RGB(240, 240, 240));
  S.SetPixelColor(1, 2, RGB(0x11, 0x22, 0x33));
  EXPECT_EQ(S.Row(2)[1], 0x112233u);
  EXPECT_EQ(S.PixelColor(1, 2), RGB(0x11, 0x22, 0x33));
  EXPECT_EQ(S.PixelColor(4, 0), clBlack);
  S.SetPixelColor(-1, 0, clRed);  // outside: ignored
}

TEST(SurfaceTest, PngRoundTrip) {
#ifdef TK_ARTIFACT_DIR
  const std::filesystem::path Dir = TK_ARTIFACT_DIR;
#else
  const std::filesystem::path Dir = ::testing::TempDir();
#endif
  std::filesystem::create_directories(Dir);
  const std::string Path = (Dir / "graphics_roundtrip.png").string();
  TSurface S(7, 5);
  S.SetPixelColor(6, 4, RGB(1, 2, 3));
  S.SetPixelColor(0, 0, clRed);
  S.SavePng(Path);

  char Sig[8] = {};
  std::ifstream(Path, std::ios::binary).read(Sig, 8);
  EXPECT_EQ(std::memcmp(Sig, "\x89PNG\r\n\x1a\n", 8), 0);

  png_image Image;
  std::memset(&Image, 0, sizeof Image);
  Image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&Image, Path.c_str()));
  EXPECT_EQ(Image.width, 7u);
  EXPECT_EQ(Image.height, 5u);
  Image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> Rgb(PNG_IMAGE_SIZE(Image));
  ASSERT_TRUE(png_image_finish_read(&Image, nullptr, Rgb.data(), 0, nullptr));
  EXPECT_EQ(Rgb[0], 255);  // red first
  EXPECT_EQ(Rgb[1], 0);
  const std::size_t Last = Rgb.size() - 3;
  EXPECT_EQ(Rgb[Last], 1);
  EXPECT_EQ(Rgb[Last + 1], 2);
  EXPECT_EQ(Rgb[Last + 2], 3);
  EXPECT_EQ(Rgb[3], 240);

  EXPECT_THROW(S.SavePng((Dir / "no-such-dir" / "x.png").string()), tk::Exception);
}

// ---- a surface still of one colour

// A fresh surface is all button-face grey and knows it, so a grey fill may skip the
// writing; every way of writing a pixel ends that, after which a grey fill writes
// again. Each case writes a dark pixel one way, then fills everything grey: no dark
// pixel may be left, whether the surface owns its pixels or borrows a window's.
struct TWriter {
  const char* Name;
  void (*Write)(TSurface&, TCanvas&);
};
const TWriter Writers[] = {
    {"SetPixelColor", [](TSurface& S, TCanvas&) { S.SetPixelColor(3, 2, clBlack); }},
    {"Row", [](TSurface& S, TCanvas&) { S.Row(2)[3] = 0; }},
    {"FillRect", [](TSurface&, TCanvas& C) {
       C.Brush().SetColor(clBlack);
       C.FillRect(Rect(3, 2, 4, 3));
     }},
    {"Rectangle", [](TSurface&, TCanvas& C) { C.Rectangle(3, 2, 6, 5); }},
    {"LineTo", [](TSurface&, TCanvas& C) {
       C.MoveTo(3, 2);
       C.LineTo(9, 2);
     }},
    {"DrawFocusRect", [](TSurface&, TCanvas& C) { C.DrawFocusRect(Rect(2, 2, 8, 6)); }},
    {"XorImage", [](TSurface&, TCanvas& C) {
       TSurface White(2, 2);
       for (int Y = 0; Y < 2; ++Y) std::fill_n(White.Row(Y), 2, 0xFFFFFFu);
       C.XorImage(3, 2, White);
     }},
    {"TextOut", [](TSurface&, TCanvas& C) {
       C.Brush().SetStyle(TBrushStyle::bsClear);
       C.TextOut(2, 0, "Wg");
     }},
};

class UniformSurface : public ::testing::TestWithParam<std::tuple<TWriter, double, bool>> {};

TEST_P(UniformSurface, AnyWriteEndsItAndAGreyFillThenWrites) {
  const auto& [W, Scale, Borrowing] = GetParam();
  SCOPED_TRACE(W.Name);
  TSurface S;
  S.SetScale(Scale);
  std::vector<std::uint32_t> Window(static_cast<std::size_t>(ScaleEdge(30, Scale) * ScaleEdge(20, Scale)), 0x123456u);
  if (Borrowing)
    S.Borrow(Window.data(), ClampToInt(ScaleEdge(30, Scale)), ClampToInt(ScaleEdge(20, Scale)));
  else
    S.ResizeLogical(30, 20);
  EXPECT_TRUE(S.IsUniform(Grey));
  EXPECT_FALSE(S.IsUniform(0xFFFFFFu));
  TCanvas C;
  C.SetDeviceContext({&S, {0, 0}, {S.LogicalBounds()}});
  // A grey fill on the grey surface changes nothing, yet reports its area changed.
  S.TakeChanged();
  C.Brush().SetColor(clBtnFace);
  C.FillRect(Rect(1, 1, 5, 4));
  EXPECT_TRUE(S.IsUniform(Grey));
  EXPECT_EQ(S.TakeChanged(), (std::vector<TRect>{DeviceRectOf(Rect(1, 1, 5, 4), Scale)}));

  W.Write(S, C);
  EXPECT_FALSE(S.IsUniform(Grey));
  const auto Written = S.Snapshot();
  EXPECT_NE(std::count(Written.begin(), Written.end(), Grey), static_cast<std::ptrdiff_t>(Written.size()))
      << "the writer drew nothing";
  C.Brush().SetStyle(TBrushStyle::bsSolid);
  C.Brush().SetColor(clBtnFace);
  C.FillRect(S.LogicalBounds());
  const auto After = S.Snapshot();
  EXPECT_EQ(std::count(After.begin(), After.end(), Grey), static_cast<std::ptrdiff_t>(After.size()));
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, UniformSurface,
                         ::testing::Combine(::testing::ValuesIn(Writers), ::testing::Values(1.0, 2.0),
                                            ::testing::Bool()));

// ---- the focus rectangle's dots at every scale

// The focus rectangle, drawn a row span at a time, inverts exactly the pixels the rule
// names: on the outline, ScaleLine(s) device pixels deep, those whose Dot-pixel square
// of the surface's checkerboard is even (X / Dot and Y / Dot both even or both odd).
// Rectangles at odd places and sizes, thin ones, one past the surface's edges, and one
// under a clip of two pieces; drawing it again restores every pixel.
TEST(FocusRectScaled, InvertsExactlyTheDotsOfTheOutlineAtEveryScale) {
  for (const double Scale : {1.0, 1.25, 2.0, 2.5, 3.0, 4.0}) {
    const int Dot = ScaleLine(Scale);
    for (const TRect R : {Rect(3, 4, 20, 13), Rect(1, 1, 2, 9), Rect(2, 5, 17, 6), Rect(-3, -2, 31, 23),
                          Rect(0, 0, 30, 20)}) {
      for (const bool Split : {false, true}) {
        SCOPED_TRACE(testing::Message() << "scale " << Scale << ", rect " << R.Left << "," << R.Top << ","
                                        << R.Right << "," << R.Bottom << (Split ? ", split clip" : ""));
        TSurface S;
        S.SetScale(Scale);
        S.ResizeLogical(30, 20);
        for (int Y = 0; Y < S.Height(); ++Y)
          for (int X = 0; X < S.Width(); ++X) S.Row(Y)[X] = static_cast<std::uint32_t>(X * 7919 + Y * 104729) & 0xFFFFFFu;
        const auto Before = S.Snapshot();
        std::vector<TRect> Clip{S.LogicalBounds()};
        if (Split) Clip = {Rect(0, 0, 30, 7), Rect(0, 7, 11, 20)};
        TCanvas C;
        C.SetDeviceContext({&S, {0, 0}, Clip});
        C.DrawFocusRect(R);
        const TRect D = DeviceRectOf(R, Scale);
        std::vector<TRect> DeviceClip;
        for (const TRect& L : Clip) DeviceClip.push_back(DeviceRectOf(L, Scale));
        for (int Y = 0; Y < S.Height(); ++Y)
          for (int X = 0; X < S.Width(); ++X) {
            const bool Outline = D.Contains(Point(X, Y)) && (X < D.Left + Dot || X >= D.Right - Dot ||
                                                             Y < D.Top + Dot || Y >= D.Bottom - Dot);
            const bool Visible = std::any_of(DeviceClip.begin(), DeviceClip.end(),
                                             [&](const TRect& K) { return K.Contains(Point(X, Y)); });
            const bool Dotted = (((X / Dot) ^ (Y / Dot)) & 1) == 0;
            const std::uint32_t Old = Before[static_cast<std::size_t>(Y) * static_cast<std::size_t>(S.Width()) +
                                             static_cast<std::size_t>(X)];
            ASSERT_EQ(S.Row(Y)[X], Outline && Visible && Dotted ? Old ^ 0xFFFFFFu : Old) << "device " << X << "," << Y;
          }
        C.DrawFocusRect(R);
        EXPECT_EQ(S.Snapshot(), Before);
      }
    }
  }
}

}  // namespace

namespace {

// A picture saved as PNG comes back pixel for pixel, whether the surface owns its
// pixels or draws into a window's borrowed ones; a file that is no PNG is refused.
TEST(SurfacePngTest, SavedPicturesLoadBackExactly) {
  const std::string Dir = std::filesystem::temp_directory_path() / ("surface-png-" + std::to_string(getpid()));
  std::filesystem::create_directories(Dir);
  std::vector<std::uint32_t> Window(7 * 3);
  for (const bool Borrowed : {false, true}) {
    SCOPED_TRACE(Borrowed ? "borrowed" : "owned");
    TSurface S;
    if (Borrowed)
      S.Borrow(Window.data(), 7, 3);
    else
      S.Resize(7, 3);
    for (int Y = 0; Y < 3; ++Y)
      for (int X = 0; X < 7; ++X) S.SetPixelColor(X, Y, static_cast<TColor>(X * 30 + Y * 0x2000 + 0x50000));
    const std::string Path = Dir + "/picture.png";
    S.SavePng(Path);
    TSurface Back;
    Back.LoadPng(Path);
    ASSERT_EQ(Back.Width(), 7);
    ASSERT_EQ(Back.Height(), 3);
    for (int Y = 0; Y < 3; ++Y)
      for (int X = 0; X < 7; ++X) EXPECT_EQ(Back.PixelColor(X, Y), S.PixelColor(X, Y)) << X << "," << Y;
  }
  {
    std::ofstream(Dir + "/not.png") << "plain text";
  }
  TSurface Other;
  EXPECT_THROW(Other.LoadPng(Dir + "/not.png"), Exception);
  EXPECT_THROW(Other.LoadPng(Dir + "/missing.png"), Exception);
  std::filesystem::remove_all(Dir);
}

}  // namespace
