// The editing controller on its own: its selection verbs, the band, the key rule during
// a band, a change by other code as one step, and its events to several listeners.
#include <memory>
#include <string>
#include <vector>

#include "handles/design/EditController.h"
#include "handles/handle/EditorKeys.h"
#include "handle_fixture.h"

namespace handles::test {
namespace {

class EditControllerTest : public HandleTest {
 protected:
  void SetUp() override {
    HandleTest::SetUp();
    Handle->SetSnapToGrid(false);
    Label1->SetName("Label1");
    Shape1->SetName("Shape1");
    Panel1->SetName("Panel1");
    Edit1->SetName("Edit1");
    Button1->SetName("Button1");
    Edit = std::make_unique<TEditController>(Form, Handle);
  }
  std::vector<TControl*> Selection() const { return Handle->AttachedControls(); }
  std::unique_ptr<TEditController> Edit;
};

TEST_F(EditControllerTest, PickAddsWithShiftAndAControlOfAnotherParentStartsAnew) {
  Edit->Pick(Label1, false);
  Edit->Pick(Button1, true);
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Label1, Button1}));
  Edit->Pick(Edit1, true);  // in Panel1: a selection of its own
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Edit1}));
  Edit->Pick(Label1, false);
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Label1}));
  // Locked stays locked across an added pick, and a new selection unlocks when told to.
  Handle->SetLocked(true);
  Edit->Pick(Button1, true);
  EXPECT_TRUE(Handle->Locked());
  Edit->SetUnlockOnNewSelection(true);
  Edit->Pick(Button1, true);
  EXPECT_TRUE(Handle->Locked());
  Edit->Pick(Label1, false);
  EXPECT_FALSE(Handle->Locked());
}

TEST_F(EditControllerTest, SelectAllTakesTheFormsControlsAsCreatedThenOthersAsStacked) {
  // Two children of the form that the form does not own, stacked front to back.
  auto* Outsider1 = Place(new TPanel(nullptr), Form, 500, 300, 40, 40);
  auto* Outsider2 = Place(new TPanel(nullptr), Form, 560, 300, 40, 40);
  Outsider1->BringToFront();
  Button1->SendToBack();
  Edit->SelectAll(*Form);
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Label1, Shape1, Panel1, Button1, Outsider2, Outsider1}));
  // What the skip refuses is left out; the order stays.
  Edit->SelectAll(*Form, [&](const TControl* C) { return C == Shape1 || C == Outsider2; });
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Label1, Panel1, Button1, Outsider1}));
  Handle->DetachAll();
  delete Outsider1;
  delete Outsider2;
}

// The band compares each candidate's own rectangle, in its parent's coordinates, with
// the band's corners; edges on the band count as inside.
struct TBandCase {
  const char* Name;
  TPoint A, Z;
  bool Add;
  std::vector<std::string> Selected;
};

class BandTest : public EditControllerTest, public ::testing::WithParamInterface<int> {};

const std::vector<TBandCase>& BandCases() {
  // Label1 8,128 44x16; Shape1 80,224 169x41; Edit1 16,72 121x24 in Panel1; Button1
  // 216,24 89x33. Label1 is selected before each band.
  static const std::vector<TBandCase> List = {
      {"exactly around Label1", {8, 128}, {52, 144}, false, {"Label1"}},
      {"one pixel short", {8, 128}, {51, 144}, false, {}},
      {"corners swapped", {52, 144}, {8, 128}, false, {"Label1"}},
      {"Edit1 by its panel coordinates", {0, 60}, {140, 100}, false, {"Edit1"}},
      {"adding keeps Label1", {200, 20}, {320, 60}, true, {"Label1", "Button1"}},
      {"replacing drops Label1", {200, 20}, {320, 60}, false, {"Button1"}},
      {"far corners", {-2147483647 - 1, -2147483647 - 1}, {2147483647, 2147483647}, false,
       {"Label1", "Shape1", "Panel1", "Button1"}},
  };
  return List;
}

TEST_P(BandTest, SelectsTheCandidatesLyingWhollyInside) {
  const TBandCase& C = BandCases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(C.Name);
  Edit->Pick(Label1, false);
  Edit->BeginBand(*Form, C.A, TMouseButton::mbLeft, C.Add);
  Edit->TrackBand(C.Z);
  // Candidates of the form only, except Edit1, which only its panel coordinates catch.
  std::vector<TControl*> Candidates{Label1, Shape1, Panel1, Button1};
  if (std::string(C.Name).starts_with("Edit1")) Candidates = {Edit1};
  Edit->FinishBand(C.Z, Candidates);
  EXPECT_FALSE(Edit->Banding());
  std::vector<std::string> Names;
  for (const TControl* X : Selection()) Names.push_back(X->Name().empty() ? "?" : X->Name());
  EXPECT_EQ(Names, C.Selected);
  Screen.Process();
  ExpectScreenClean();
}

INSTANTIATE_TEST_SUITE_P(Cases, BandTest, ::testing::Range(0, static_cast<int>(BandCases().size())));

TEST_F(EditControllerTest, AnEditorKeyDuringABandOnlyEndsIt) {
  Edit->Pick(Label1, false);
  for (const std::uint16_t Key : {std::uint16_t(VK_A), std::uint16_t(VK_Z), std::uint16_t(VK_ESCAPE)}) {
    Edit->BeginBand(*Form, {300, 300}, TMouseButton::mbLeft, false);
    Edit->TrackBand({400, 380});
    ASSERT_NE(Edit->BandRect(), TRect{});
    const TShiftState Shift = Key == VK_ESCAPE ? TShiftState{} : TShiftState{ssCtrl};
    EXPECT_TRUE(Edit->EditorKey(Key, Shift, *Form)) << Key;
    EXPECT_FALSE(Edit->Banding());
    EXPECT_EQ(Selection(), (std::vector<TControl*>{Label1})) << Key;
    ExpectScreenClean();
  }
  // Not an editor key: the band goes on.
  Edit->BeginBand(*Form, {300, 300}, TMouseButton::mbLeft, false);
  Edit->TrackBand({400, 380});
  EXPECT_FALSE(Edit->EditorKey(VK_RETURN, {}, *Form));
  EXPECT_TRUE(Edit->Banding());
  Edit->CancelBand();
  ExpectScreenClean();
  // At rest Control+A selects all of the container.
  EXPECT_TRUE(Edit->EditorKey(VK_A, ssCtrl, *Form));
  EXPECT_EQ(Selection().size(), 4u);
}

TEST_F(EditControllerTest, AChangeByOtherCodeIsOneStepOfBoundsAndStackingOrder) {
  const THandleHistory::TSnapshot Before = THandleHistory::Snapshot(*Form);
  Label1->SetBounds(30, 40, 50, 60);
  Button1->SendToBack();
  ASSERT_TRUE(Edit->RecordChange(Before));
  ASSERT_EQ(Edit->History()->UndoCount(), 1u);
  ASSERT_TRUE(Edit->History()->Undo());
  EXPECT_EQ(BoundsOf(*Label1), (TControlBounds{8, 128, 44, 16}));
  // Back in front of Panel1, where it was created.
  int PanelAt = -1, ButtonAt = -1;
  for (int I = 0; I < Form->ControlCount(); ++I) {
    if (Form->Controls(I) == Panel1) PanelAt = I;
    if (Form->Controls(I) == Button1) ButtonAt = I;
  }
  EXPECT_LT(PanelAt, ButtonAt);
  // Nothing changed: nothing recorded.
  EXPECT_FALSE(Edit->RecordChange(THandleHistory::Snapshot(*Form)));
}

TEST_F(EditControllerTest, EventsReachEveryListenerOnceAChangeIsComplete) {
  std::vector<std::string> Heard;
  const int A = Edit->AddLayoutListener([&] { Heard.push_back("A layout"); });
  Edit->AddLayoutListener([&] { Heard.push_back("B layout"); });
  Edit->AddSelectionListener([&] { Heard.push_back("selection"); });
  Edit->Pick(Label1, false);
  EXPECT_TRUE(Heard.empty());  // raised by Settle only
  EXPECT_TRUE(Edit->Settle());
  EXPECT_EQ(Heard, (std::vector<std::string>{"selection"}));
  Heard.clear();
  Edit->Arrange(TArrangeCommand::acCentreHorz);
  EXPECT_TRUE(Edit->Settle());
  EXPECT_EQ(Heard, (std::vector<std::string>{"A layout", "B layout"}));
  // A removes itself and B while told: B, later in the list, hears nothing more.
  Heard.clear();
  Edit->RemoveListener(A);
  int C = 0;
  C = Edit->AddLayoutListener([&] {
    Heard.push_back("C layout");
    Edit->RemoveListener(C);
  });
  Edit->Arrange(TArrangeCommand::acCentreVert);
  Edit->Settle();
  const THandleHistory::TSnapshot Before = THandleHistory::Snapshot(*Form);
  Label1->SetBounds(1, 2, 3, 4);
  Edit->RecordChange(Before);
  Edit->Settle();
  EXPECT_EQ(Heard, (std::vector<std::string>{"B layout", "C layout", "B layout"}));
}

TEST_F(EditControllerTest, AListenerThatEndsTheControllerEndsTheRaising) {
  int Later = 0;
  Edit->AddLayoutListener([&] { Edit.reset(); });
  TEditController* Raw = Edit.get();
  Raw->AddLayoutListener([&] { ++Later; });
  Raw->AddSelectionListener([&] { ++Later; });
  Raw->Pick(Label1, false);
  Raw->Arrange(TArrangeCommand::acCentreHorz);
  EXPECT_FALSE(Raw->Settle());
  EXPECT_EQ(Later, 0);
  EXPECT_EQ(Edit, nullptr);
  // Neither the controller nor its history, gone with it, is told of anything more.
  EXPECT_TRUE(Handle->Observers().empty());
}

}  // namespace
}  // namespace handles::test
