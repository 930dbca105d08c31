// The handle's observers (several at once, each free to remove itself or others or to
// end the handle while it is being told) and the drag begun from code at a point.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "handles/handle/HandleHistory.h"
#include "handle_fixture.h"

namespace handles::test {
namespace {

// Writes what it hears into a shared journal, named, and runs Act once on its first
// BoundsChanged.
class TJournal : public THandleObserver {
 public:
  TJournal(std::string AName, std::vector<std::string>& AOut) : Name(std::move(AName)), Out(AOut) {}
  void BeginStep() override { Out.push_back(Name + " begin"); }
  void EndStep() override { Out.push_back(Name + " end"); }
  void BoundsChanged(TStretchHandle&, const std::vector<TBoundsChange>& Changes) override {
    Out.push_back(Name + " bounds " + std::to_string(Changes.size()));
    if (Act) {
      const std::function<void()> Run = std::move(Act);
      Act = nullptr;
      Run();
    }
  }
  void OrderChanged(TStretchHandle&, TWinControl&, const std::vector<TControl*>&, const std::vector<TControl*>&,
                    const std::vector<TControl*>&) override {
    Out.push_back(Name + " order");
  }
  std::string Name;
  std::vector<std::string>& Out;
  std::function<void()> Act;
};

class HandleObserverTest : public HandleTest {
 protected:
  void SetUp() override {
    HandleTest::SetUp();
    Handle->SetSnapToGrid(false);
    Handle->AttachControl(Label1);
    Screen.Process();
  }
  // Control+Shift+Right moves the selection and widens it: one step of two changes for
  // the observers. The journal starts afresh at the arrow (each key down is a step,
  // empty for the modifiers).
  void Nudge() {
    Handle->SetFocus();
    Screen.Hold(ssCtrl, true);
    Screen.Hold(ssShift, true);
    Heard.clear();
    Screen.Key(VK_RIGHT);
    Screen.Hold(ssShift, false);
    Screen.Hold(ssCtrl, false);
  }
  std::vector<std::string> Heard;
};

TEST_F(HandleObserverTest, EveryObserverHearsEachStepInTheOrderAdded) {
  TJournal A("A", Heard), B("B", Heard);
  Handle->AddObserver(&A);
  Handle->AddObserver(&B);
  Handle->AddObserver(&A);  // once only
  Nudge();
  EXPECT_EQ(Heard, (std::vector<std::string>{"A begin", "B begin", "A bounds 1", "B bounds 1", "A bounds 1",
                                              "B bounds 1", "A end", "B end"}));
  Heard.clear();
  Handle->RemoveObserver(&A);
  Handle->BringAttachedToFront();
  Handle->SendAttachedToBack();
  EXPECT_EQ(Heard, (std::vector<std::string>{"B order", "B order"}));
  Handle->RemoveObserver(&B);
}

// What an observer does while it is told, and what each one hears of that step.
struct TReentryCase {
  const char* Name;
  // Runs inside A's BoundsChanged; C is not registered to begin with.
  std::function<void(TStretchHandle*&, TJournal& A, TJournal& B, TJournal& C)> Act;
  std::vector<std::string> Heard;
};

class ObserverReentryTest : public HandleObserverTest, public ::testing::WithParamInterface<int> {};

const std::vector<TReentryCase>& ReentryCases() {
  static const std::vector<TReentryCase> List = {
      {"A removes itself",
       [](TStretchHandle*& H, TJournal& A, TJournal&, TJournal&) { H->RemoveObserver(&A); },
       {"A begin", "B begin", "A bounds 1", "B bounds 1", "B bounds 1", "B end"}},
      {"A removes B",
       [](TStretchHandle*& H, TJournal&, TJournal& B, TJournal&) { H->RemoveObserver(&B); },
       {"A begin", "B begin", "A bounds 1", "A bounds 1", "A end"}},
      {"A adds C",
       [](TStretchHandle*& H, TJournal&, TJournal&, TJournal& C) { H->AddObserver(&C); },
       // C hears the step's second change, but not its ends, which it did not begin.
       {"A begin", "B begin", "A bounds 1", "B bounds 1", "A bounds 1", "B bounds 1", "C bounds 1", "A end",
        "B end"}},
      {"A destroys the handle",
       [](TStretchHandle*& H, TJournal&, TJournal&, TJournal&) {
         delete H;
         H = nullptr;
       },
       {"A begin", "B begin", "A bounds 1"}},
  };
  return List;
}

TEST_P(ObserverReentryTest, WhatAnObserverDoesWhileToldReachesOnlyWhoIsStillThere) {
  const TReentryCase& Case = ReentryCases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(Case.Name);
  TJournal A("A", Heard), B("B", Heard), C("C", Heard);
  Handle->AddObserver(&A);
  Handle->AddObserver(&B);
  A.Act = [&] { Case.Act(Handle, A, B, C); };
  Nudge();
  EXPECT_EQ(Heard, Case.Heard);
  if (!Handle) return;
  // The next step reaches exactly the observers registered now.
  Heard.clear();
  Nudge();
  std::vector<std::string> Next;
  for (const TJournal* O : {&A, &B, &C})
    if (Handle->HasObserver(O)) Next.push_back(O->Name + " begin");
  for (int Change = 0; Change < 2; ++Change)
    for (const TJournal* O : {&A, &B, &C})
      if (Handle->HasObserver(O)) Next.push_back(O->Name + " bounds 1");
  for (const TJournal* O : {&A, &B, &C})
    if (Handle->HasObserver(O)) Next.push_back(O->Name + " end");
  EXPECT_EQ(Heard, Next);
  for (TJournal* O : {&A, &B, &C}) Handle->RemoveObserver(O);
}

INSTANTIATE_TEST_SUITE_P(Cases, ObserverReentryTest,
                         ::testing::Range(0, static_cast<int>(ReentryCases().size())));

// An observer that ends the handle when told of a restack: the handle reads nothing of
// itself afterwards (the sanitizer build sees any read of freed memory).
TEST_F(HandleObserverTest, AnObserverMayEndTheHandleWhenToldOfARestack) {
  class TEnder : public TJournal {
   public:
    using TJournal::TJournal;
    TStretchHandle** Target = nullptr;
    void OrderChanged(TStretchHandle& H, TWinControl& P, const std::vector<TControl*>& M,
                      const std::vector<TControl*>& B, const std::vector<TControl*>& A) override {
      TJournal::OrderChanged(H, P, M, B, A);
      delete *Target;
      *Target = nullptr;
    }
  };
  for (const bool ToFront : {true, false}) {
    if (!Handle) {
      Handle = new TStretchHandle(Form);
      Handle->SetParent(Form);
      Handle->AttachControl(Label1);
    }
    TEnder Ender("E", Heard);
    Ender.Target = &Handle;
    Handle->AddObserver(&Ender);
    // Label1 is neither at the front nor at the back: either restack changes the order.
    if (ToFront)
      Handle->BringAttachedToFront();
    else
      Handle->SendAttachedToBack();
    EXPECT_EQ(Handle, nullptr) << ToFront;
  }
  EXPECT_EQ(Heard, (std::vector<std::string>{"E order", "E order"}));
}

// A history beside another observer records the same steps as alone, and a history
// destroyed in the middle of a step is told nothing more.
TEST_F(HandleObserverTest, AHistoryIsOneObserverAmongOthers) {
  auto* History = new THandleHistory(Form);
  History->SetHandle(Handle);
  TJournal B("B", Heard);
  Handle->AddObserver(&B);
  const auto Start = BoundsOf(*Label1);
  Nudge();
  const auto Once = BoundsOf(*Label1);
  Nudge();
  ASSERT_NE(BoundsOf(*Label1), Once);
  EXPECT_EQ(History->UndoCount(), 2u);
  EXPECT_EQ(Heard.size(), 4u);
  EXPECT_TRUE(History->Undo());
  EXPECT_EQ(BoundsOf(*Label1), Once);
  EXPECT_TRUE(History->Undo());
  EXPECT_EQ(BoundsOf(*Label1), Start);
  // B, told after the history, ends it mid-step: the step's end must not reach it.
  B.Act = [&] { delete History; };
  Nudge();
  EXPECT_EQ(Handle->Observers(), (std::vector<THandleObserver*>{&B}));
  Handle->RemoveObserver(&B);
}

// ---- a drag begun from code

TEST_F(HandleObserverTest, ADragBegunAtAPointFollowsThePointerToItsRelease) {
  // A program's own press handler, on the form's bare area, starts the drag there;
  // the handle never saw the press.
  bool Begun = false;
  Form->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int X, int Y) {
    Begun = Handle->BeginDragAt({X, Y}, zoneMove);
  };
  const TPoint Inside{600, 300};
  Screen.PressAt(Inside.X, Inside.Y);
  Screen.Process();
  ASSERT_TRUE(Begun);
  EXPECT_TRUE(Handle->Dragging());
  EXPECT_EQ(WindowSystem().Capture(), Handle);
  Screen.MoveTo(Inside.X + 40, Inside.Y + 3);
  Screen.MoveTo(Inside.X + 60, Inside.Y + 5);
  Screen.Release();
  EXPECT_FALSE(Handle->Dragging());
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{68, 133, 44, 16}));
  EXPECT_EQ(WindowSystem().Capture(), nullptr);
}

TEST_F(HandleObserverTest, ADragIsNotBegunWhereNothingCanMove) {
  const TPoint Inside{Label1->Left() + 10, Label1->Top() + 8};
  Handle->SetLocked(true);
  EXPECT_FALSE(Handle->BeginDragAt(Inside));
  Handle->SetLocked(false);
  Handle->DetachAll();
  EXPECT_FALSE(Handle->BeginDragAt(Inside));
  EXPECT_FALSE(Handle->Dragging());
  EXPECT_NE(WindowSystem().Capture(), Handle);
}

}  // namespace
}  // namespace handles::test
