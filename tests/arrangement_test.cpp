// The arrangement of Form1: saved with only what a user arranges, applied back by name,
// all or nothing, with the names a newer or older form lacks skipped and listed.
//
// Sections: saving and applying Form1's arrangement (ArrangementTest), the same held
// as a snapshot (ASnapshot...), then where the demo keeps it (ArrangementPathTest).
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/controls/StdCtrls.h"
#include "toolkit/layout/Arrangement.h"
#include "toolkit/layout/LayoutError.h"
#include "DemoFixture.h"

namespace demo::test {
namespace {

using ArrangementTest = DemoTest;

std::vector<std::string> StackOf(const TWinControl& P) {
  std::vector<std::string> Out;
  for (int I = 0; I < P.ControlCount(); ++I) Out.push_back(P.Controls(I)->Name());
  return Out;
}

// Everything an arrangement can change, and the rest of the bounds, as one string.
std::string StateOf(const TForm1& F) {
  std::string S = SaveArrangement(F);
  for (int I = 0; I < F.ComponentCount(); ++I)
    if (const auto* C = dynamic_cast<const TControl*>(F.Components(I)))
      S += C->Name() + " " + std::to_string(C->Left()) + "," + std::to_string(C->Top()) + "," +
           std::to_string(C->Width()) + "," + std::to_string(C->Height()) + "\n";
  return S;
}

std::string Arrangement(const std::string& Body) { return "TForm1 Form1 {\n" + Body + "}\n"; }

TEST_F(ArrangementTest, SavesClassNameBoundsNestingStackingAndTheHandlesOptionsOnly) {
  Form->Button3->BringToFront();
  const std::string Text = SaveArrangement(*Form);
  EXPECT_TRUE(Text.starts_with("TForm1 Form1 {\n  ClientWidth = 788\n  ClientHeight = 437\n")) << Text;
  EXPECT_NE(Text.find("\n  TLabel Label1 {\n    Left = 8\n    Top = 128\n    Width = 44\n    Height = 16\n  }\n"),
            std::string::npos)
      << Text;
  EXPECT_NE(Text.find("\n    TEdit Edit1 {\n      Left = 16\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("\n  TStretchHandle StretchHandle1 {\n    SnapToControls = false\n    ShowBounds = false\n  }\n"),
            std::string::npos)
      << Text;
  // Nothing else of any control: no captions, colours, events, menus.
  for (const char* Absent : {"Caption", "Color", "OnClick", "PopupMenu", "TabOrder", "SnapToGrid", "Font"})
    EXPECT_EQ(Text.find(Absent), std::string::npos) << Absent;
  // Siblings back to front: Button3 was brought to the front of the windowed ones.
  EXPECT_LT(Text.find("TQuickRep QuickRep1"), Text.find("TButton Button3"));
  EXPECT_LT(Text.find("TLabel Label1"), Text.find("TButton Button2"));
  // An unnamed control cannot be found again: it is left out with what it holds.
  auto* Unnamed = new TPanel(Form);
  Unnamed->SetParent(Form);
  auto* Inside = new TButton(Form);
  Inside->SetName("Inside1");
  Inside->SetParent(Unnamed);
  EXPECT_EQ(SaveArrangement(*Form), Text);
  // Applying its own arrangement changes nothing.
  const std::string Before = StateOf(*Form);
  const TArrangementResult R = ApplyArrangement(*Form, Text);
  EXPECT_TRUE(R.Skipped.empty());
  EXPECT_EQ(StateOf(*Form), Before);
}

// A control can be given a negative size through SetBounds (it draws as an empty one);
// the applier takes sizes from 0 up, so one saved as it stood made a file that was
// refused on the next start, and the whole arrangement was lost (found by the input
// fuzzer, through the editor's Reset layout).
TEST_F(ArrangementTest, ANegativeSizeIsSavedAsEmptySoTheFileStillApplies) {
  Form->Label1->SetBounds(8, 128, -1000005, -3);
  const std::string Text = SaveArrangement(*Form);
  EXPECT_NE(Text.find("TLabel Label1 {\n    Left = 8\n    Top = 128\n    Width = 0\n    Height = 0\n"),
            std::string::npos)
      << Text;
  Form->Button1->SetLeft(100);
  ASSERT_NO_THROW(ApplyArrangement(*Form, Text));
  EXPECT_EQ(Form->Button1->Left(), 216);
  EXPECT_EQ(Form->Label1->Width(), 0);
}

TEST_F(ArrangementTest, APartialFileMovesWhatItNamesAndLeavesTheRest) {
  const std::string Before = StateOf(*Form);
  const TArrangementResult R =
      ApplyArrangement(*Form, Arrangement("  TLabel Label1 { Left = 100  Top = 50 }\n  TPanel Panel1 { TEdit Edit1 { Width = 60 } }\n"));
  EXPECT_TRUE(R.Skipped.empty());
  EXPECT_EQ(Form->Label1->BoundsRect(), TRect::FromBounds(100, 50, 44, 16));
  EXPECT_EQ(Form->Edit1->BoundsRect(), TRect::FromBounds(16, 72, 60, 24));
  EXPECT_EQ(Form->Panel1->BoundsRect(), TRect::FromBounds(216, 88, 185, 113));
  EXPECT_EQ(Form->ClientWidth(), 788);
  EXPECT_EQ(StackOf(*Form), std::vector<std::string>({"Label1", "Shape1", "StretchHandle1", "Memo1", "Button2", "Button3",
                                                      "Button4", "Button5", "Panel1", "Button1", "QuickRep1"}));
  // Putting Label1 back gives the state before, all of it.
  ApplyArrangement(*Form, Arrangement("  TLabel Label1 { Left = 8  Top = 128 }\n  TPanel Panel1 { TEdit Edit1 { Width = 121 } }\n"));
  EXPECT_EQ(StateOf(*Form), Before);
}

struct TSkipCase {
  const char* Name;
  const char* Body;
  const char* Skipped;  // the name listed
  const char* Reason;   // part of the reason
  int Line;
};

TEST_F(ArrangementTest, NamesTheFormLacksOrOfAnotherClassAreSkippedAndListed) {
  const std::vector<TSkipCase> Cases = {
      {"missing", "  TLabel Label9 {\n    Left = 1\n  }\n", "Label9", "no control of that name in Form1", 2},
      {"class differs", "  TButton Label1 { Left = 1 }\n", "Label1", "is a TLabel", 2},
      {"into a control that takes none", "  TButton Button2 {\n    TEdit Edit1 { Left = 1 }\n  }\n", "Edit1",
       "Button2 takes no controls", 3},
      {"a handle, which follows its selection", "  TPanel Panel1 {\n    TStretchHandle StretchHandle1 { }\n  }\n",
       "StretchHandle1", "keeps where it sits out", 3},
      {"inside a skipped one", "  TPanel Panel9 {\n    TEdit Edit1 { Left = 1 }\n  }\n", "Edit1", "parent is left alone", 3},
      {"unknown class", "  TGadget Gadget1 { Left = 1  Colour = red }\n", "Gadget1", "no control of that name", 2},
  };
  for (const TSkipCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Before = StateOf(*Form);
    const TArrangementResult R = ApplyArrangement(*Form, Arrangement(std::string(C.Body) + "  TButton Button1 { Top = 30 }\n"));
    bool Listed = false;
    for (const TArrangementSkip& S : R.Skipped)
      if (S.Name == C.Skipped) {
        Listed = true;
        EXPECT_NE(S.Reason.find(C.Reason), std::string::npos) << S.Reason;
        EXPECT_EQ(S.Line, C.Line);
      }
    EXPECT_TRUE(Listed);
    // The rest of the file still applies; the skipped control is untouched.
    EXPECT_EQ(Form->Button1->Top(), 30);
    EXPECT_EQ(Form->Label1->Left(), 8);
    EXPECT_EQ(Form->Edit1->Left(), 16);
    Form->Button1->SetTop(24);
    EXPECT_EQ(StateOf(*Form), Before);
  }
}

// A user may move a control into another container (the layout editor's drops); the
// arrangement nests it in its new parent, and applying it moves the control there.
TEST_F(ArrangementTest, AControlNamedInAnotherContainerMovesThereWithItsBoundsAndPlace) {
  const std::string Built = SaveArrangement(*Form);
  Form->Edit1->SetParent(Form);
  Form->Edit1->SetBounds(300, 20, 121, 24);
  Form->Label1->SetParent(Form->QRBand1);
  Form->Label1->SetBounds(100, 40, 44, 16);
  const std::string Moved = SaveArrangement(*Form);
  EXPECT_NE(Moved.find("\n  TEdit Edit1 {\n    Left = 300\n"), std::string::npos) << Moved;
  // Back as built, then the saved moves applied: the same parents, places and order.
  TArrangementResult R = ApplyArrangement(*Form, Built);
  EXPECT_TRUE(R.Skipped.empty());
  EXPECT_EQ(Form->Edit1->Parent(), Form->Panel1);
  EXPECT_EQ(Form->Label1->Parent(), Form);
  EXPECT_EQ(Form->Edit1->BoundsRect(), TRect::FromBounds(16, 72, 121, 24));
  EXPECT_EQ(SaveArrangement(*Form), Built);
  R = ApplyArrangement(*Form, Moved);
  EXPECT_TRUE(R.Skipped.empty());
  EXPECT_EQ(Form->Edit1->Parent(), Form);
  EXPECT_EQ(Form->Label1->Parent(), Form->QRBand1);
  EXPECT_EQ(Form->Label1->BoundsRect(), TRect::FromBounds(100, 40, 44, 16));
  EXPECT_EQ(SaveArrangement(*Form), Moved);
}

TEST_F(ArrangementTest, MovesThatWouldMakeACycleAreRefusedAndARefusedFileUndoesItsMoves) {
  // QRBand1 lies inside QuickRep1: the report cannot move into its own band.
  const std::string Before = StateOf(*Form);
  TArrangementResult R = ApplyArrangement(*Form, Arrangement("  TQRBand QRBand1 {\n    TQuickRep QuickRep1 { }\n  }\n"));
  bool Refused = false;
  for (const TArrangementSkip& S : R.Skipped)
    Refused = Refused || (S.Name == "QuickRep1" && S.Reason.find("lies inside it") != std::string::npos);
  EXPECT_TRUE(Refused);
  EXPECT_EQ(Form->QuickRep1->Parent(), Form);
  EXPECT_EQ(Form->QRBand1->Parent(), Form);  // the band itself could move out
  ApplyArrangement(*Form, Arrangement("  TQuickRep QuickRep1 {\n    TQRBand QRBand1 { }\n  }\n"));
  EXPECT_EQ(Form->QRBand1->Parent(), Form->QuickRep1);
  EXPECT_EQ(StateOf(*Form), Before);
}

// A control whose class refuses some bounds, as any control's code may.
class TRefusingButton : public TButton {
 public:
  using TButton::TButton;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override {
    if (ALeft == 99) throw tk::Exception("not there");
    TButton::SetBounds(ALeft, ATop, AWidth, AHeight);
  }
};

TEST_F(ArrangementTest, AFileRefusedWhileApplyingUndoesItsMovesToo) {
  auto* Refusing = new TRefusingButton(Form);
  Refusing->SetName("Refusing1");
  Refusing->SetParent(Form);
  const std::string Before = StateOf(*Form);
  const std::vector<std::string> PanelOrder = StackOf(*Form->Panel1), FormOrder = StackOf(*Form);
  EXPECT_THROW(ApplyArrangement(*Form, Arrangement("  TEdit Edit1 { Left = 5 }\n  TButton Refusing1 { Left = 99 }\n")),
               tk::Exception);
  EXPECT_EQ(Form->Edit1->Parent(), Form->Panel1);
  EXPECT_EQ(StackOf(*Form->Panel1), PanelOrder);
  EXPECT_EQ(StackOf(*Form), FormOrder);
  EXPECT_EQ(StateOf(*Form), Before);
}

TEST_F(ArrangementTest, NamedSiblingsTakeTheFilesOrderInTheirPlacesAndTheOthersKeepTheirs) {
  // Button5 and Button2 swap places; Memo1, Button3, Button4 stay where they were.
  ApplyArrangement(*Form, Arrangement("  TButton Button5 { }\n  TButton Button2 { }\n"));
  EXPECT_EQ(StackOf(*Form), std::vector<std::string>({"Label1", "Shape1", "StretchHandle1", "Memo1", "Button5", "Button3",
                                                      "Button4", "Button2", "Panel1", "Button1", "QuickRep1"}));
  // Three named, back to front as written; a label stays below the windowed controls.
  ApplyArrangement(*Form, Arrangement("  TButton Button1 { }\n  TShape Shape1 { }\n  TLabel Label1 { }\n  TMemo Memo1 { }\n"));
  // Their places were Label1's, Shape1's, Memo1's and Button1's.
  EXPECT_EQ(StackOf(*Form), std::vector<std::string>({"Shape1", "Label1", "Button1", "StretchHandle1", "Button5", "Button3",
                                                      "Button4", "Button2", "Panel1", "Memo1", "QuickRep1"}));
}

struct TAreaCase {
  const char* Name;
  const char* Body;
  TRect Label;  // Label1's bounds after applying
};

TEST_F(ArrangementTest, ControlsOutsideTheClientAreaMoveTheLeastDistanceInsideKeepingTheirSize) {
  const std::vector<TAreaCase> Cases = {
      {"left of it", "  TLabel Label1 { Left = -30  Top = 10 }\n", TRect::FromBounds(0, 10, 44, 16)},
      {"right of it", "  TLabel Label1 { Left = 2000  Top = 10 }\n", TRect::FromBounds(788 - 44, 10, 44, 16)},
      {"partly below", "  TLabel Label1 { Left = 5  Top = 430 }\n", TRect::FromBounds(5, 437 - 16, 44, 16)},
      {"wider and taller", "  TLabel Label1 { Left = 50  Top = 50  Width = 900  Height = 500 }\n", TRect::FromBounds(0, 0, 900, 500)},
      // The larger of the form's client size and the text's holds it: it comes back
      // where it was when the window was made smaller before saving.
      {"beyond a smaller client size", "  ClientWidth = 300\n  ClientHeight = 200\n  TLabel Label1 { Left = 290  Top = 190  Width = 44  Height = 16 }\n",
       TRect::FromBounds(290, 190, 44, 16)},
      {"beyond both", "  ClientWidth = 300\n  ClientHeight = 200\n  TLabel Label1 { Left = 790  Top = 190  Width = 44  Height = 16 }\n",
       TRect::FromBounds(300 - 44, 200 - 16, 44, 16)},
  };
  for (const TAreaCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ApplyArrangement(*Form, Arrangement(C.Body));
    EXPECT_EQ(Form->Label1->BoundsRect(), C.Label);
  }
  EXPECT_EQ(Form->ClientWidth(), 300);
  EXPECT_EQ(Form->ClientHeight(), 200);
  // The handle places itself: naming it for its options leaves its bounds alone, even
  // outside the client area.
  Form->StretchHandle1->SetBounds(-40, 900, 24, 24);
  ApplyArrangement(*Form, Arrangement("  TStretchHandle StretchHandle1 { ShowBounds = true }\n"));
  EXPECT_EQ(Form->StretchHandle1->BoundsRect(), TRect::FromBounds(-40, 900, 24, 24));
  EXPECT_TRUE(Form->StretchHandle1->ShowBounds());
  // Inside a panel: its client area holds the child.
  ApplyArrangement(*Form, Arrangement("  TPanel Panel1 { TEdit Edit1 { Left = 150  Top = -5 } }\n"));
  EXPECT_EQ(Form->Edit1->BoundsRect(), TRect::FromBounds(185 - 121, 0, 121, 24));
}

struct TBadCase {
  const char* Name;
  std::string Text;
  int Line, Column;
  const char* Reason;
};

// A window made smaller before Quit saved its client size with controls beyond it;
// applied at the next start, each of them was pushed inside that size, piled along
// its edges, and the next save kept the pile. A panel made smaller the same way.
TEST_F(ArrangementTest, ControlsBeyondAWindowMadeSmallerComeBackWhereTheyWere) {
  for (const auto& [W, H] : {std::pair{700, 400}, std::pair{160, 120}}) {
    SCOPED_TRACE(W);
    Form->SetClientSize(W, H);
    Form->Panel1->SetWidth(60);
    const std::string Text = SaveArrangement(*Form);
    const std::string Saved = StateOf(*Form);
    // The next start: the built-in layout at its own size.
    Form->SetClientSize(788, 437);
    Form->Panel1->SetWidth(185);
    const TArrangementResult R = ApplyArrangement(*Form, Text);
    EXPECT_EQ(StateOf(*Form), Saved);
    EXPECT_TRUE(R.Moved.empty()) << R.Moved.front().Name << " " << R.Moved.front().Reason;
    EXPECT_EQ(Form->ClientWidth(), W);
    EXPECT_EQ(Form->Edit1->Left(), 16);
  }
}

// Controls pulled inside are applied and listed with where they went, for a program
// to tell its user.
TEST_F(ArrangementTest, ControlsPulledInsideAreListedWithWhereTheyWent) {
  const TArrangementResult R =
      ApplyArrangement(*Form, Arrangement("  TLabel Label1 {\n    Left = -30\n  }\n  TPanel Panel1 { TEdit Edit1 { Top = 500 } }\n"));
  ASSERT_EQ(R.Moved.size(), 2u);
  EXPECT_EQ(R.Moved[0].Name, "Label1");
  EXPECT_EQ(R.Moved[0].ClassName, "TLabel");
  EXPECT_EQ(R.Moved[0].Line, 2);
  EXPECT_EQ(R.Moved[0].Reason, "moved inside Form1 to 0, 128 from -30, 128");
  EXPECT_EQ(R.Moved[1].Name, "Edit1");
  EXPECT_EQ(R.Moved[1].Reason, "moved inside Panel1 to 16, " + std::to_string(Form->Panel1->ClientHeight() - 24) + " from 16, 500");
  EXPECT_EQ(Form->Label1->Left(), 0);
}

// A control given a huge negative width in code and named without a width: the fit
// computed Area - Size in 32 bits and overflowed (the sanitizer build stops on it).
TEST_F(ArrangementTest, AHugeNegativeSizeLeftOutOfTheTextFitsWithoutOverflow) {
  Form->Label1->SetBounds(8, 128, std::numeric_limits<int>::min() + 1, 16);
  const TArrangementResult R = ApplyArrangement(*Form, Arrangement("  TLabel Label1 { Left = 2000000000 }\n"));
  EXPECT_EQ(Form->Label1->Left(), 2000000000);
  EXPECT_EQ(Form->Label1->Width(), std::numeric_limits<int>::min() + 1);
  EXPECT_TRUE(R.Moved.empty());
}

// The toolkit lets a name come again under another parent. Every saved arrangement
// was refused as "named twice" then; names are found per parent, so the same name
// in two parents applies to each, and a second sibling of one name is left out by
// the saver (it could not be found again), so its own file always applies.
TEST_F(ArrangementTest, ANameUsedAgainInAnotherParentOrAmongSiblingsStillApplies) {
  auto* Twin = new TButton(Form);
  Twin->SetName("Button1");
  Twin->SetParent(Form->Panel1);
  Twin->SetBounds(10, 10, 50, 20);
  auto* Sibling = new TLabel(Form);
  Sibling->SetName("Label1");
  Sibling->SetParent(Form);
  Sibling->SetBounds(400, 10, 30, 16);
  const std::string Text = SaveArrangement(*Form);
  EXPECT_NE(Text.find("    TButton Button1 {\n      Left = 10\n"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("Left = 400"), std::string::npos) << Text;
  Form->Label1->SetLeft(100);
  Twin->SetLeft(30);
  Form->Button1->SetLeft(300);
  const TArrangementResult R = ApplyArrangement(*Form, Text);
  EXPECT_TRUE(R.Skipped.empty());
  EXPECT_EQ(Form->Label1->Left(), 8);
  EXPECT_EQ(Twin->Left(), 10);
  EXPECT_EQ(Form->Button1->Left(), 216);
  EXPECT_EQ(Sibling->Left(), 400);
}

// Nested deeper than the applier reads, the saver wrote a file that was refused as a
// whole on the next start: what lies too deep is left out, the rest applies.
TEST_F(ArrangementTest, ControlsNestedDeeperThanTheApplierReadsAreLeftOutOfTheSave) {
  TWinControl* Parent = Form;
  std::vector<TPanel*> Chain;
  for (int I = 0; I < MaxLayoutDepth + 3; ++I) {
    auto* P = new TPanel(Form);
    P->SetName("Deep" + std::to_string(I));
    P->SetParent(Parent);
    P->SetBounds(1, 1, 600 - I, 300 - I);
    Chain.push_back(P);
    Parent = P;
  }
  Form->Label1->SetLeft(60);
  const std::string Text = SaveArrangement(*Form);
  EXPECT_NE(Text.find("TPanel Deep" + std::to_string(MaxLayoutDepth - 2) + " "), std::string::npos);
  EXPECT_EQ(Text.find("TPanel Deep" + std::to_string(MaxLayoutDepth - 1) + " "), std::string::npos);
  Form->Label1->SetLeft(8);
  ASSERT_NO_THROW(ApplyArrangement(*Form, Text));
  EXPECT_EQ(Form->Label1->Left(), 60);
}

TEST_F(ArrangementTest, AnyFaultRaisesTheLayoutErrorWithItsPlaceAndChangesNothing) {
  const std::string Good = "  ClientWidth = 500\n  TLabel Label1 { Left = 99 }\n  TButton Button5 { }\n";
  const std::vector<TBadCase> Cases = {
      {"syntax", Arrangement(Good + "  TButton Button1 { Left = }\n"), 5, 28, "expected an integer"},
      {"another form", "TForm2 Form2 {\n" + Good + "}\n", 1, 1, "not for TForm1 Form1"},
      {"a property no arrangement holds", Arrangement(Good + "  TButton Button1 { Caption = \"x\" }\n"), 5, 21, "not part of an arrangement"},
      {"the handle's bounds", Arrangement(Good + "  TStretchHandle StretchHandle1 { Left = 3 }\n"), 5, 35, "not part of an arrangement"},
      {"a negative width", Arrangement(Good + "  TButton Button1 { Width = -5 }\n"), 5, 29, "out of range"},
      {"a wrong type", Arrangement(Good + "  TStretchHandle StretchHandle1 { ShowBounds = 3 }\n"), 5, 48, "expected true or false"},
      {"named twice", Arrangement(Good + "  TLabel Label1 { }\n"), 5, 10, "named twice"},
      {"named twice in a panel", Arrangement(Good + "  TPanel Panel1 { TEdit Edit1 { } TEdit Edit1 { } }\n"), 5, 41, "named twice"},
      {"text after the end", Arrangement(Good) + "x", 6, 1, "expected the end"},
      {"a client size the frame would overflow", Arrangement("  ClientWidth = 2147483647\n" + Good), 2, 17, "out of range"},
      {"the root's other properties", Arrangement("  Caption = \"x\"\n" + Good), 2, 3, "not part of an arrangement"},
  };
  for (const TBadCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Before = StateOf(*Form);
    try {
      ApplyArrangement(*Form, C.Text);
      ADD_FAILURE() << "applied";
    } catch (const ELayoutError& E) {
      EXPECT_EQ(E.Line(), C.Line) << E.what();
      EXPECT_EQ(E.Column(), C.Column) << E.what();
      EXPECT_NE(E.Reason().find(C.Reason), std::string::npos) << E.what();
    }
    EXPECT_EQ(StateOf(*Form), Before);
  }
}

TEST_F(ArrangementTest, EveryTruncationOfASavedFileAppliesWholeOrChangesNothing) {
  // The saved state: moved, resized, restacked, an option changed, the window larger.
  ApplyArrangement(*Form, Arrangement("  ClientWidth = 900\n  ClientHeight = 500\n  TButton Button1 { }\n  TButton Button2 { }\n"
                                      "  TLabel Label1 { Left = 300  Top = 400 }\n"
                                      "  TPanel Panel1 { Width = 300  TEdit Edit1 { Left = 150 } }\n"
                                      "  TStretchHandle StretchHandle1 { SnapToControls = false  ShowBounds = true }\n"));
  const std::string Saved = SaveArrangement(*Form);
  const std::string Whole = StateOf(*Form);
  // The state each truncation meets: another arrangement altogether.
  const std::string Other = Arrangement("  ClientWidth = 700\n  ClientHeight = 420\n  TLabel Label1 { Left = 20  Top = 20 }\n"
                                        "  TPanel Panel1 { Width = 185  TEdit Edit1 { Left = 16 } }\n  TButton Button2 { }\n"
                                        "  TStretchHandle StretchHandle1 { SnapToControls = true  ShowBounds = false }\n");
  int Applied = 0;
  for (std::size_t N = 0; N <= Saved.size(); ++N) {
    ApplyArrangement(*Form, Other);
    const std::string Before = StateOf(*Form);
    ASSERT_NE(Before, Whole);
    try {
      ApplyArrangement(*Form, std::string_view(Saved).substr(0, N));
      ++Applied;
      EXPECT_EQ(StateOf(*Form), Whole) << "cut at " << N;
    } catch (const ELayoutError&) {
      EXPECT_EQ(StateOf(*Form), Before) << "cut at " << N;
    }
  }
  // The whole text, and the text without its last newline.
  EXPECT_EQ(Applied, 2);
}

// A snapshot held in memory puts back what the text saved at the same moment puts
// back: each case disturbs a new form after the arrangement was taken (and some before),
// then the text is applied on one form and the snapshot on another, disturbed alike.
struct TSnapshotCase {
  const char* Name;
  void (*Before)(TForm1&);  // before the arrangement is taken
  void (*After)(TForm1&);   // between taking it and putting it back
};

std::vector<std::string> NamesOf(const std::vector<TArrangementSkip>& List, bool WithReason) {
  std::vector<std::string> Out;
  for (const TArrangementSkip& S : List) Out.push_back(S.Name + (WithReason ? ": " + S.Reason : std::string()));
  return Out;
}

TEST_F(ArrangementTest, ASnapshotPutsBackWhatTheTextSavedAtTheSameMomentPutsBack) {
  const auto Nothing = [](TForm1&) {};
  const std::vector<TSnapshotCase> Cases = {
      {"nothing changed", Nothing, Nothing},
      {"moved and sized",
       Nothing,
       [](TForm1& F) {
         F.Label1->SetBounds(300, 200, 90, 30);
         F.Memo1->SetBounds(-50, 5000, 10, 10);
         F.Edit1->SetBounds(1, 2, 3, 4);
       }},
      {"restacked",
       Nothing,
       [](TForm1& F) {
         F.Button3->BringToFront();
         F.Shape1->SendToBack();
         F.Panel1->SendToBack();
       }},
      {"moved into other containers",
       Nothing,
       [](TForm1& F) {
         F.Edit1->SetParent(&F);
         F.Label1->SetParent(F.QRBand1);
         F.Button2->SetParent(F.Panel1);
       }},
      {"the window made smaller", Nothing, [](TForm1& F) { F.SetClientSize(160, 120); }},
      {"taken from a small window, put back in a large one",
       [](TForm1& F) {
         F.SetClientSize(300, 200);
         F.Button1->SetBounds(500, 400, 40, 20);
       },
       [](TForm1& F) { F.SetClientSize(900, 700); }},
      {"the handle's kept options",
       Nothing,
       [](TForm1& F) {
         F.StretchHandle1->SetSnapToControls(true);
         F.StretchHandle1->SetShowBounds(true);
       }},
      {"a control and a container destroyed",
       Nothing,
       [](TForm1& F) {
         F.Label1->SetParent(F.Panel1);
         delete F.Button2;
         delete F.Panel1;
       }},
      {"a control added, then one moved into it",
       Nothing,
       [](TForm1& F) {
         auto* Extra = new TPanel(&F);
         Extra->SetName("Extra1");
         Extra->SetParent(&F);
         Extra->SetBounds(10, 10, 200, 200);
         F.Memo1->SetParent(Extra);
       }},
      {"nested the other way round",
       Nothing,
       [](TForm1& F) {
         F.QRBand1->SetParent(&F);
         F.QuickRep1->SetParent(F.QRBand1);
         F.Panel1->SetParent(F.QuickRep1);
       }},
      {"a negative size",
       [](TForm1& F) { F.Label1->SetBounds(8, 128, -40, -3); },
       [](TForm1& F) { F.Label1->SetBounds(0, 0, 5, 5); }},
  };
  for (const TSnapshotCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string State[2];
    TArrangementResult Result[2];
    for (int Way = 0; Way < 2; ++Way) {
      delete Form;
      Form = &Screen.CreateForm<TForm1>();
      C.Before(*Form);
      const std::string Text = SaveArrangement(*Form);
      const TArrangementSnapshot Snapshot = TArrangementSnapshot::Take(*Form);
      C.After(*Form);
      Result[Way] = Way == 0 ? ApplyArrangement(*Form, Text) : Snapshot.Apply(*Form);
      State[Way] = StateOf(*Form);
      if (std::string(C.Name) == "nothing changed") {
        EXPECT_EQ(SaveArrangement(*Form), Text);
      }
    }
    EXPECT_EQ(State[1], State[0]);
    EXPECT_EQ(NamesOf(Result[1].Skipped, false), NamesOf(Result[0].Skipped, false));
    EXPECT_EQ(NamesOf(Result[1].Moved, true), NamesOf(Result[0].Moved, true));
    EXPECT_EQ(Result[1].Applied, Result[0].Applied);
  }
}

// Found by itself, not by its name: a name given to another control since, or used by
// a control elsewhere too, does not lead the snapshot astray (the text finds the first
// of a name, and moves no control whose name is used twice).
TEST_F(ArrangementTest, ASnapshotFindsEachControlByItselfNotByItsName) {
  const TArrangementSnapshot Snapshot = TArrangementSnapshot::Take(*Form);
  Form->Edit1->SetParent(Form);
  Form->Edit1->SetBounds(400, 300, 50, 20);
  auto* Twin = new TEdit(Form);
  Twin->SetParent(Form->QRBand1);
  Twin->SetName("Edit1");  // allowed: another parent
  Twin->SetBounds(3, 4, 30, 20);
  Form->Label1->SetName("Label7");
  Form->Label1->SetBounds(200, 100, 44, 16);
  const TArrangementResult R = Snapshot.Apply(*Form);
  EXPECT_TRUE(R.Skipped.empty()) << (R.Skipped.empty() ? "" : R.Skipped[0].Reason);
  EXPECT_EQ(Form->Edit1->Parent(), Form->Panel1);
  EXPECT_EQ(Form->Edit1->BoundsRect(), TRect::FromBounds(16, 72, 121, 24));
  EXPECT_EQ(Twin->Parent(), Form->QRBand1);
  EXPECT_EQ(Twin->BoundsRect(), TRect::FromBounds(3, 4, 30, 20));
  EXPECT_EQ(Form->Label1->BoundsRect(), TRect::FromBounds(8, 128, 44, 16));
  // Only onto the control it was taken from.
  auto* Other = new TPanel(Form);
  Other->SetParent(Form);
  EXPECT_THROW(Snapshot.Apply(*Other), tk::Exception);
}

TEST(ArrangementPathTest, FollowsXdgConfigHomeElseHome) {
  const char* OldConfig = std::getenv("XDG_CONFIG_HOME");
  const char* OldHome = std::getenv("HOME");
  const std::string KeepConfig = OldConfig ? OldConfig : "", KeepHome = OldHome ? OldHome : "";
  struct TCase {
    const char* Config;  // nullptr: unset
    const char* Home;
    const char* Expected;
  };
  const TCase Cases[] = {
      {"/tmp/cfg", "/home/u", "/tmp/cfg/runtime-layout/Form1.layout"},
      {"", "/home/u", "/home/u/.config/runtime-layout/Form1.layout"},
      {nullptr, "/home/u", "/home/u/.config/runtime-layout/Form1.layout"},
      {"relative/cfg", "/home/u", "/home/u/.config/runtime-layout/Form1.layout"},
      {nullptr, nullptr, ""},
  };
  for (const TCase& C : Cases) {
    if (C.Config) ::setenv("XDG_CONFIG_HOME", C.Config, 1); else ::unsetenv("XDG_CONFIG_HOME");
    if (C.Home) ::setenv("HOME", C.Home, 1); else ::unsetenv("HOME");
    EXPECT_EQ(ArrangementPath("Form1"), C.Expected);
  }
  if (OldConfig) ::setenv("XDG_CONFIG_HOME", KeepConfig.c_str(), 1); else ::unsetenv("XDG_CONFIG_HOME");
  if (OldHome) ::setenv("HOME", KeepHome.c_str(), 1); else ::unsetenv("HOME");
}

}  // namespace
}  // namespace demo::test
