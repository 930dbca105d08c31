// Fingers on the desktop program's window: SDL's finger events pushed into SDL's own
// queue and taken by the SDL backend as it takes the user's (the virtual display has no
// touch device), then the demo form's routing. The backend's clock is the test's, so a
// long press needs no waiting.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "backends/sdl/SdlBackend.h"
#include "demo/Unit1.h"
#include "toolkit/window/Forms.h"
#include "toolkit/window/WindowSystem.h"

namespace {

using namespace tk;

class SdlTouchTest : public ::testing::Test {
 protected:
  SdlTouchTest() {
    // A window without a display: SDL's own offscreen driver.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Backend = std::make_unique<TSdlBackend>();
    Backend->Clock = [this] { return Now; };
    App = std::make_unique<TApplication>(*Backend);
    RegisterDemoClasses();
    App->CreateForm(Form1);
    Form = Form1;
    Form->ShowForm();
    Pump();
  }
  ~SdlTouchTest() override {
    App.reset();
    Backend.reset();
  }

  void Pump() { App->ProcessMessages(); }

  void Finger(Uint32 Type, SDL_FingerID Id, int X, int Y) {
    SDL_Event E{};
    E.type = Type;
    E.tfinger.touchId = 7;
    E.tfinger.fingerId = Id;
    E.tfinger.windowID = Backend->WindowId();
    // The device's fractions of the window, at the middle of the pixel.
    E.tfinger.x = (static_cast<float>(X) + 0.5f) / static_cast<float>(WindowSystem().Screen().Width());
    E.tfinger.y = (static_cast<float>(Y) + 0.5f) / static_cast<float>(WindowSystem().Screen().Height());
    ASSERT_EQ(SDL_PushEvent(&E), 1);
    Pump();
  }
  void Mouse(Uint32 Type, int X, int Y, Uint32 Which = 0) {
    SDL_Event E{};
    E.type = Type;
    if (Type == SDL_MOUSEMOTION) {
      E.motion.windowID = Backend->WindowId();
      E.motion.which = Which;
      E.motion.x = X;
      E.motion.y = Y;
      E.motion.state = SDL_BUTTON_LMASK;
    } else {
      E.button.windowID = Backend->WindowId();
      E.button.which = Which;
      E.button.button = SDL_BUTTON_LEFT;
      E.button.state = Type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      E.button.x = X;
      E.button.y = Y;
    }
    ASSERT_EQ(SDL_PushEvent(&E), 1);
    Pump();
  }
  void Wait(std::uint32_t Ms) {
    Now += Ms;
    Pump();
  }
  std::vector<TControl*> Selection() const { return Form->StretchHandle1->AttachedControls(); }

  std::uint32_t Now = 1000;
  std::unique_ptr<TSdlBackend> Backend;
  std::unique_ptr<TApplication> App;
  TForm1* Form = nullptr;
};

TEST_F(SdlTouchTest, AFingerDragMovesLabel1AsTheMouseDoes) {
  const TRect Start = Form->Label1->BoundsRect();
  Finger(SDL_FINGERDOWN, 1, 26, 136);
  for (int I = 1; I <= 8; ++I) Finger(SDL_FINGERMOTION, 1, 26 + 5 * I, 136 + 3 * I);
  Finger(SDL_FINGERUP, 1, 66, 160);
  const TRect ByFinger = Form->Label1->BoundsRect();
  EXPECT_NE(ByFinger, Start);
  EXPECT_EQ(Selection(), std::vector<TControl*>{Form->Label1});

  Form->ResetLayout();
  Form->StretchHandle1->DetachAll();
  Mouse(SDL_MOUSEMOTION, 26, 136);
  Mouse(SDL_MOUSEBUTTONDOWN, 26, 136);
  for (int I = 1; I <= 8; ++I) Mouse(SDL_MOUSEMOTION, 26 + 5 * I, 136 + 3 * I);
  Mouse(SDL_MOUSEBUTTONUP, 66, 160);
  EXPECT_EQ(Form->Label1->BoundsRect(), ByFinger);
}

TEST_F(SdlTouchTest, AFingerHeldStillOnTheSelectionOpensItsMenuWhenTheClockSaysSo) {
  Finger(SDL_FINGERDOWN, 1, 26, 136);
  Finger(SDL_FINGERUP, 1, 26, 136);
  ASSERT_EQ(Selection(), std::vector<TControl*>{Form->Label1});
  Wait(600);
  Finger(SDL_FINGERDOWN, 1, 26, 136);
  Wait(TTouchGestures::LongPressTime - 1);
  EXPECT_FALSE(WindowSystem().HasOverlay()) << "not yet";
  Wait(1);
  EXPECT_TRUE(WindowSystem().HasOverlay()) << "the long press is the right button on the selection";
  Finger(SDL_FINGERUP, 1, 26, 136);
  EXPECT_TRUE(WindowSystem().HasOverlay()) << "lifting the finger leaves the menu open";
}

TEST_F(SdlTouchTest, ASecondFingerCancelsTheDragAndSdlsOwnTouchMouseIsIgnored) {
  Finger(SDL_FINGERDOWN, 1, 26, 136);
  Finger(SDL_FINGERUP, 1, 26, 136);
  Wait(600);
  const TRect Start = Form->Label1->BoundsRect();
  Finger(SDL_FINGERDOWN, 1, 26, 136);
  Finger(SDL_FINGERMOTION, 1, 56, 166);
  EXPECT_TRUE(Form->StretchHandle1->Dragging());
  Finger(SDL_FINGERDOWN, 2, 400, 300);
  EXPECT_FALSE(Form->StretchHandle1->Dragging());
  // What SDL would make of the finger, were it to make a mouse of it: not ours.
  Mouse(SDL_MOUSEMOTION, 90, 190, SDL_TOUCH_MOUSEID);
  Mouse(SDL_MOUSEBUTTONUP, 90, 190, SDL_TOUCH_MOUSEID);
  Finger(SDL_FINGERMOTION, 1, 90, 190);
  Finger(SDL_FINGERUP, 1, 90, 190);
  Finger(SDL_FINGERUP, 2, 400, 300);
  EXPECT_EQ(Form->Label1->BoundsRect(), Start);
  EXPECT_EQ(WindowSystem().Capture(), nullptr);
}

}  // namespace
