// The user sizes the program's window: the form's client area follows the window, the
// layout stays where it is (nothing is anchored), new area shows the form's colour and
// a smaller window clips; the client rectangle and the drag's pointer limits follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DemoFixture.h"
#include "toolkit/window/Platform.h"

namespace demo::test {
namespace {

using tk::test::CountPixels;
using tk::test::DiffCount;
using WindowSizeTest = DemoTest;

constexpr int StartWidth = 788;
constexpr int StartHeight = 437;

// The pixels of the top-left Width x Height of a snapshot of a surface SourceWidth wide.
std::vector<std::uint32_t> Crop(const std::vector<std::uint32_t>& Pixels, int SourceWidth, int Width,
                                int Height) {
  std::vector<std::uint32_t> Out;
  for (int Y = 0; Y < Height; ++Y) {
    const auto Row = Pixels.begin() + static_cast<std::ptrdiff_t>(Y) * SourceWidth;
    Out.insert(Out.end(), Row, Row + Width);
  }
  return Out;
}

struct TSizeCase {
  const char* Name;
  int Width;
  int Height;
};

class WindowSizeCases : public DemoTest, public ::testing::WithParamInterface<TSizeCase> {};

TEST_P(WindowSizeCases, SurfaceAndClientRectFollowTheWindowAndTheLayoutStays) {
  const TSizeCase& C = GetParam();
  ASSERT_EQ(Screen.Surface().Width(), StartWidth);
  ASSERT_EQ(Screen.Surface().Height(), StartHeight);
  const auto Before = Screen.Snapshot();
  const TRect Label1Before = Form->Label1->BoundsRect();

  Screen.ResizeWindow(C.Width, C.Height);

  EXPECT_EQ(Screen.Surface().Width(), C.Width);
  EXPECT_EQ(Screen.Surface().Height(), C.Height);
  EXPECT_EQ(Form->ClientRect(), TRect(0, 0, C.Width, C.Height));
  TRect Client;
  ASSERT_TRUE(GetClientRect(Form->Handle(), Client));
  EXPECT_EQ(Client, TRect(0, 0, C.Width, C.Height));
  EXPECT_EQ(Form->Label1->BoundsRect(), Label1Before);

  // What both sizes show is the same picture; the rest of the window is bare form.
  const int KeptWidth = std::min(C.Width, StartWidth);
  const int KeptHeight = std::min(C.Height, StartHeight);
  EXPECT_EQ(DiffCount(Crop(Screen.Snapshot(), C.Width, KeptWidth, KeptHeight),
                      Crop(Before, StartWidth, KeptWidth, KeptHeight)),
            0);
  const TColor Face = ColorToRGB(Form->Color());
  const int NewArea = C.Width * C.Height - KeptWidth * KeptHeight;
  EXPECT_EQ(CountPixels(Screen.Surface(), {KeptWidth, 0, C.Width, C.Height}, Face) +
                CountPixels(Screen.Surface(), {0, KeptHeight, KeptWidth, C.Height}, Face),
            NewArea);

  // Back to the first size: the first picture again, to the pixel.
  Screen.ResizeWindow(StartWidth, StartHeight);
  EXPECT_EQ(DiffCount(Screen.Snapshot(), Before), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowSizeCases,
                         ::testing::Values(TSizeCase{"Larger", 1000, 640}, TSizeCase{"Smaller", 300, 150},
                                           TSizeCase{"WiderButLower", 900, 200},
                                           TSizeCase{"NarrowerButTaller", 500, 600},
                                           TSizeCase{"Minimal", 1, 1}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(WindowSizeTest, ADragReachesIntoTheAreaAWiderWindowGained) {
  Screen.ResizeWindow(1200, StartHeight);
  const int Left = Form->Label1->Left();
  Screen.Drag(At(Form->Label1, 4, 4), {1100, At(Form->Label1, 4, 4).Y}, 8);
  // Far past the old right edge (788 plus the frame): the pointer was not held there.
  EXPECT_GT(Form->Label1->Left(), Left + 900);
}

TEST_F(WindowSizeTest, ADragStopsAtTheFrameOfANarrowerWindow) {
  Screen.ResizeWindow(300, StartHeight);
  Screen.Drag(At(Form->Label1, 4, 4), {700, At(Form->Label1, 4, 4).Y}, 8);
  // The pointer is held on the frame of the 300-pixel client area.
  EXPECT_LE(Form->Label1->Left(), 300 + 2 * FormBorderWidth);
  EXPECT_GT(Form->Label1->Left(), 200);
}

TEST_F(WindowSizeTest, AWindowBeyondTheCapShowsTheCappedPartAndPaintsOnInIt) {
  const auto Before = Screen.Snapshot();
  const int Wide = tk::MaxSurfaceSide + 1000;
  Screen.ResizeWindow(Wide, 40);
  EXPECT_EQ(Form->ClientRect(), TRect(0, 0, Wide, 40));
  EXPECT_EQ(Screen.Surface().Width(), tk::MaxSurfaceSide);
  EXPECT_EQ(Screen.Surface().Height(), 40);
  // The far columns are painted as any new area is.
  const TColor Face = ColorToRGB(Form->Color());
  EXPECT_EQ(CountPixels(Screen.Surface(), {tk::MaxSurfaceSide - 10, 0, tk::MaxSurfaceSide, 40}, Face), 400);
  Screen.ResizeWindow(StartWidth, StartHeight);
  EXPECT_EQ(DiffCount(Screen.Snapshot(), Before), 0);
}

}  // namespace
}  // namespace demo::test
