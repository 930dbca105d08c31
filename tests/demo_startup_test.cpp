// The demo program as it starts: the main form built from its layout, what the user
// sees, and how presses on the sample controls select them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/layout/ClassRegistry.h"
#include "DemoFixture.h"

namespace demo::test {
namespace {

using report::TQRFunction;

// Looks up the registered class nearest to C's runtime type. It returns "?" when the registry
// finds none, so the class check then fails with a readable value instead of reading through a
// null pointer.
std::string ClassOf(const TComponent* C) {
  const TClassInfo* Info = TClassRegistry::Instance().NearestClassOf(*C);
  return Info ? Info->Name() : "?";
}

using DemoStartupTest = DemoTest;

// One row per component, matched to Form->Components by index. Parent works three ways: nullptr
// marks a component that is not a control, "" means the form itself, and any other name is looked
// up among the form's components.
struct TExpectedComponent {
  const char* Name;
  const char* Class;
  const char* Parent;  // "" for the form, nullptr for a component that is no control
  TRect Bounds;        // left, top, width, height as FromBounds takes them
  const char* Text;    // caption or text
  int TabOrder;        // -1: not checked (the layout sets none)
};

TEST_F(DemoStartupTest, LayoutCreatesTheNineteenComponentsInOrderWithTheirPlaces) {
  // Rows must stay in the form's creation order, because the loop pairs them with components by
  // index. A component added to the layout shifts every row after it.
  const std::vector<TExpectedComponent> Expected = {
      {"Label1", "TLabel", "", TRect::FromBounds(8, 128, 44, 16), "Label1", -1},
      {"Shape1", "TShape", "", TRect::FromBounds(80, 224, 169, 41), "", -1},
      {"StretchHandle1", "TStretchHandle", "", TRect::FromBounds(8, 168, 24, 24), "", -1},
      {"Memo1", "TMemo", "", TRect::FromBounds(8, 24, 201, 89), "Memo1", 1},
      {"Button2", "TButton", "", TRect::FromBounds(8, 386, 89, 33), "Front", 2},
      {"Button3", "TButton", "", TRect::FromBounds(112, 386, 89, 33), "Back", 3},
      {"Button4", "TButton", "", TRect::FromBounds(216, 386, 89, 33), "Lock", 4},
      {"Button5", "TButton", "", TRect::FromBounds(334, 386, 89, 33), "Quit", 5},
      {"Panel1", "TPanel", "", TRect::FromBounds(216, 88, 185, 113), "Panel1", 6},
      {"Edit1", "TEdit", "Panel1", TRect::FromBounds(16, 72, 121, 24), "Edit1", 0},
      {"Button1", "TButton", "", TRect::FromBounds(216, 24, 89, 33), "Button1", 7},
      {"QuickRep1", "TQuickRep", "", TRect::FromBounds(432, 64, 265, 297), "", -1},
      {"QRBand1", "TQRBand", "QuickRep1", TRect::FromBounds(38, 38, 189, 91), "", -1},
      {"QRLabel1", "TQRLabel", "QRBand1", TRect::FromBounds(16, 24, 58, 17), "QRLabel1", -1},
      {"QRDBText1", "TQRDBText", "QRBand1", TRect::FromBounds(24, 56, 70, 17), "", -1},
      {"PopupMenu1", "TPopupMenu", nullptr, {}, "", -1},
      {"test1", "TMenuItem", nullptr, {}, "test", -1},
      {"SnapToControls1", "TMenuItem", nullptr, {}, "", -1},
      {"ShowSize1", "TMenuItem", nullptr, {}, "", -1},
      {"Align1", "TMenuItem", nullptr, {}, "", -1},
      {"AlignLefts1", "TMenuItem", nullptr, {}, "", -1},
      {"AlignHorzCentres1", "TMenuItem", nullptr, {}, "", -1},
      {"AlignRights1", "TMenuItem", nullptr, {}, "", -1},
      {"AlignTops1", "TMenuItem", nullptr, {}, "", -1},
      {"AlignVertCentres1", "TMenuItem", nullptr, {}, "", -1},
      {"AlignBottoms1", "TMenuItem", nullptr, {}, "", -1},
      {"CentreAcross1", "TMenuItem", nullptr, {}, "", -1},
      {"CentreDown1", "TMenuItem", nullptr, {}, "", -1},
      {"SpaceAcross1", "TMenuItem", nullptr, {}, "", -1},
      {"SpaceDown1", "TMenuItem", nullptr, {}, "", -1},
      {"Size1", "TMenuItem", nullptr, {}, "", -1},
      {"SameWidth1", "TMenuItem", nullptr, {}, "", -1},
      {"SameHeight1", "TMenuItem", nullptr, {}, "", -1},
      {"SameSize1", "TMenuItem", nullptr, {}, "", -1},
      {"ResetLayout1", "TMenuItem", nullptr, {}, "", -1},
  };
  // Asserting first stops the index loop from reading past Expected when the counts differ.
  ASSERT_EQ(Form->ComponentCount(), static_cast<int>(Expected.size()));
  for (int I = 0; I < Form->ComponentCount(); ++I) {
    const TExpectedComponent& E = Expected[static_cast<std::size_t>(I)];
    const TComponent* C = Form->Components(I);
    SCOPED_TRACE(E.Name);
    EXPECT_EQ(C->Name(), E.Name);
    EXPECT_EQ(ClassOf(C), E.Class);
    // The cast separates controls from plain components such as the popup menu and its items.
    const auto* Ctl = dynamic_cast<const TControl*>(C);
    // Non-control rows stop here, so their Text and TabOrder columns are never compared; the menu
    // captions are checked explicitly further down.
    if (!E.Parent) {
      EXPECT_EQ(Ctl, nullptr);
      continue;
    }
    ASSERT_NE(Ctl, nullptr);
    ASSERT_NE(Ctl->Parent(), nullptr);
    // An empty Parent name expects the form itself; otherwise the parent is found by name.
    EXPECT_EQ(Ctl->Parent(), *E.Parent ? Form->FindComponent(E.Parent) : Form);
    // Bounds are built from left, top, width, height. For example, Label1's (8, 128, 44, 16)
    // expects a rectangle reaching right 52 and bottom 144.
    EXPECT_EQ(Ctl->BoundsRect(), E.Bounds);
    EXPECT_EQ(Ctl->Text(), E.Text);
    // Tab orders are compared only where a row sets one. Edit1's 0 counts within Panel1, while the
    // form's own windowed controls run from 1 to 7.
    if (E.TabOrder >= 0) {
      EXPECT_EQ(dynamic_cast<const TWinControl*>(Ctl)->TabOrder(), E.TabOrder);
    }
  }
  // test1 is a non-control row that the loop skipped, so its caption is checked here through the
  // form's field.
  EXPECT_EQ(Form->test1->Caption(), "test");
  // The menu's items; later ones may follow.
  const std::vector<TMenuItem*>& Items = Form->PopupMenu1->Items();
  // Guarantees at least five items, so Items.begin() + 5 stays in range.
  ASSERT_GE(Items.size(), 5u);
  // Compares pointers, so both the order and the identity with the form's fields are checked.
  EXPECT_EQ(std::vector<TMenuItem*>(Items.begin(), Items.begin() + 5),
            (std::vector<TMenuItem*>{Form->test1, Form->SnapToControls1, Form->ShowSize1, Form->Align1,
                                     Form->Size1}));
  EXPECT_EQ(Form->SnapToControls1->Caption(), "Snap to controls");
  EXPECT_EQ(Form->ShowSize1->Caption(), "Show size");
  EXPECT_FALSE(Form->SnapToControls1->Checked());
  EXPECT_FALSE(Form->ShowSize1->Checked());
  EXPECT_EQ(Form->StretchHandle1->PopupMenu(), Form->PopupMenu1);
  EXPECT_EQ(Form->Memo1->Lines(), (std::vector<std::string>{"Memo1"}));
  // Both sides go through ColorToRGB, so the check holds whether the brush keeps the system colour
  // constant or its resolved value.
  EXPECT_EQ(ColorToRGB(Form->Shape1->Brush().Color()), ColorToRGB(clMenu));
  EXPECT_EQ(Form->Shape1->ShapeType(), TShapeType::stRectangle);
}

TEST_F(DemoStartupTest, FormTakesItsOwnSettingsAndIsTheGlobalMainForm) {
  EXPECT_EQ(Form1, Form);
  EXPECT_EQ(Screen.App().MainForm(), Form);
  // Outer size 804 x 476 against the client size 788 x 437 on the next line: the 16 and 39 pixel
  // differences are the window's non-client area.
  EXPECT_EQ(Form->BoundsRect(), TRect::FromBounds(208, 109, 804, 476));
  EXPECT_EQ(Form->ClientRect(), (TRect{0, 0, 788, 437}));
  EXPECT_EQ(Form->Caption(), "Form1");
  EXPECT_EQ(Form->Color(), clBtnFace);
  EXPECT_EQ(Form->Font().Name(), "System");
  EXPECT_EQ(Form->Font().Height(), -13);
  EXPECT_EQ(Form->Font().Color(), clWindowText);
  EXPECT_TRUE(Form->OldCreateOrder());
  // With Scaled off at 96 pixels per inch, the layout's pixel positions are used as written.
  EXPECT_FALSE(Form->Scaled());
  EXPECT_EQ(Form->PixelsPerInch(), 96);
  EXPECT_EQ(Form->TextHeight(), 16);
}

TEST_F(DemoStartupTest, ReportControlsKeepTheirReportSettings) {
  const report::TQuickRep& Q = *Form->QuickRep1;
  EXPECT_EQ(Q.Functions(), (std::vector<TQRFunction>{{"PAGENUMBER", "0"}, {"COLUMNNUMBER", "0"}, {"REPORTTITLE", "''"}}));
  EXPECT_EQ(Q.Options(), report::FirstPageHeader | report::LastPageFooter);
  EXPECT_EQ(Form->QuickRep1->Page().PaperSize, report::TQRPaperSize::A4);
  // Ten times the A4 sheet's 297 by 210 millimetres, matching the 2970 by 2100 values.
  EXPECT_EQ(Form->QuickRep1->Page().Values.Length, 2970);
  EXPECT_EQ(Form->QuickRep1->Page().Values.Width, 2100);
  EXPECT_EQ(Form->QuickRep1->Page().Values.ColumnSpace, 0);
  EXPECT_EQ(Form->QuickRep1->PrinterSettings().OutputBin, report::TQRBin::Auto);
  EXPECT_EQ(Q.Units(), report::TQRUnit::MM);
  EXPECT_EQ(Q.Zoom(), 100);
  EXPECT_EQ(Form->QuickRep1->Font().Name(), "Arial");

  EXPECT_EQ(Form->QRBand1->BandType(), report::TQRBandType::rbTitle);
  EXPECT_EQ(Form->QRBand1->Color(), clWhite);
  // Report sizes are in tenths of a millimetre, converted from 96 pixels per inch: the band's 91
  // pixel height gives 91 * 254 / 96 = 240.7708…, and its 189 pixel width gives 500.0625.
  EXPECT_DOUBLE_EQ(Form->QRBand1->Size().Height, 240.77083333333334);
  EXPECT_DOUBLE_EQ(Form->QRBand1->Size().Width, 500.0625);

  // Both report controls are checked through their common base, with the trace naming whichever
  // one failed.
  for (report::TQRCustomLabel* L : {static_cast<report::TQRCustomLabel*>(Form->QRLabel1),
                                    static_cast<report::TQRCustomLabel*>(Form->QRDBText1)}) {
    SCOPED_TRACE(L->Name());
    EXPECT_EQ(L->FontSize(), 10);
    EXPECT_EQ(L->Font().Name(), "Arial");
    EXPECT_EQ(L->Alignment(), report::TAlignment::taLeftJustify);
    EXPECT_TRUE(L->AutoSize());
    EXPECT_TRUE(L->WordWrap());
    EXPECT_FALSE(L->Transparent());
    // The layout's 17 pixel height converted: 17 * 254 / 96 = 44.9791….
    EXPECT_DOUBLE_EQ(L->Size().Height, 44.979166666666664);
  }
  // 58 pixels wide converted: 58 * 254 / 96 = 153.4583…; the next line's Top is 56 pixels, which
  // gives 148.1666….
  EXPECT_DOUBLE_EQ(Form->QRLabel1->Size().Width, 153.45833333333334);
  EXPECT_DOUBLE_EQ(Form->QRDBText1->Size().Top, 148.16666666666666);
  EXPECT_TRUE(Form->QRDBText1->DataField().empty());
}

TEST_F(DemoStartupTest, NothingIsSelectedAtStartAndTheHandleWaitsHidden) {
  // The handle starts hidden, disabled and unlocked on an 8 by 8 snapping grid; a press on a
  // selectable control is what shows it.
  const handles::TStretchHandle& H = *Form->StretchHandle1;
  EXPECT_TRUE(Selection().empty());
  EXPECT_FALSE(H.Visible());
  EXPECT_FALSE(H.Enabled());
  EXPECT_FALSE(H.Locked());
  EXPECT_EQ(H.GridX(), 8);
  EXPECT_EQ(H.GridY(), 8);
  EXPECT_TRUE(H.SnapToGrid());
  EXPECT_EQ(Form->Button4->Caption(), "Lock");
  // No grab square anywhere: the handle's layout place shows the bare form.
  EXPECT_EQ(tk::test::CountPixels(Screen.Surface(), TRect::FromBounds(8, 168, 24, 24), ColorToRGB(clBtnFace)), 24 * 24);
}

TEST_F(DemoStartupTest, CreateHandlerBindsThePressOfTheReportControlsOnly) {
  // Only the three report controls inside the band carry a press binding. The report page has
  // none, which is why a press on it outside the band selects nothing in the parameterised cases
  // below.
  EXPECT_TRUE(Form->QRBand1->OnMouseDown);
  EXPECT_TRUE(Form->QRLabel1->OnMouseDown);
  EXPECT_TRUE(Form->QRDBText1->OnMouseDown);
  EXPECT_FALSE(Form->QuickRep1->OnMouseDown);
  for (TButton* B : {Form->Button2, Form->Button3, Form->Button4, Form->Button5}) EXPECT_FALSE(B->OnMouseDown);
}

// Every sample control must read cleanly; the picture is kept for a person to look at.
TEST_F(DemoStartupTest, WholeFormPaintsItsSampleControls) {
  // Saved before the checks, so the picture exists even when a check fails.
  Screen.SavePng("demo_startup");
  const TSurface& S = Screen.Surface();
  // The report page and its band are white; the report label shows dark text, the
  // report text its grey name.
  EXPECT_EQ(S.PixelColor(440, 340), ColorToRGB(clWhite));
  // Read against the layout rows, (440, 340) lies on QuickRep1's page below its band, and (600,
  // 180) lies inside the band, which spans rows 102 to 192.
  EXPECT_EQ(S.PixelColor(600, 180), ColorToRGB(clWhite));
  // At(control, 0, 0) gives the surface point of the control's client origin; the box uses the
  // label's layout size.
  const TRect Label = TRect::FromBounds(At(Form->QRLabel1, 0, 0).X, At(Form->QRLabel1, 0, 0).Y, 58, 17);
  EXPECT_GT(tk::test::CountPixels(S, Label, clBlack), 10);
  const TRect Text = TRect::FromBounds(At(Form->QRDBText1, 0, 0).X, At(Form->QRDBText1, 0, 0).Y, 70, 17);
  // No black but some white, and not all 70 * 17 = 1190 pixels white: something other than black
  // text is drawn in the box.
  EXPECT_EQ(tk::test::CountPixels(S, Text, clBlack), 0);
  EXPECT_GT(tk::test::CountPixels(S, Text, clWhite), 0);
  EXPECT_LT(tk::test::CountPixels(S, Text, clWhite), 70 * 17);
  // The shape: a black outline around the menu colour.
  EXPECT_EQ(S.PixelColor(80, 240), clBlack);
  EXPECT_EQ(S.PixelColor(150, 240), ColorToRGB(clMenu));
}

// ---------------------------------------------------------------- presses select

struct TPressCase {
  const char* Name;
  const char* Pressed;   // the control whose client point is pressed
  TPoint Point;          // in its client area
  const char* Selected;  // nullptr: nothing
  // Lets gtest print a case by its name instead of by its bytes in failure output.
  friend void PrintTo(const TPressCase& C, std::ostream* Os) { *Os << C.Name; }
};

class DemoPressTest : public DemoTest, public ::testing::WithParamInterface<TPressCase> {};

TEST_P(DemoPressTest, PressSelectsThePressedControlOnly) {
  const TPressCase& C = GetParam();
  // A mistyped name fails the assert here rather than crashing on the dereference in ClickOn.
  const auto* Pressed = dynamic_cast<TControl*>(Form->FindComponent(C.Pressed));
  ASSERT_NE(Pressed, nullptr);
  ClickOn(Pressed, C.Point.X, C.Point.Y);
  if (!C.Selected) {
    EXPECT_TRUE(Selection().empty());
    EXPECT_FALSE(Form->StretchHandle1->Visible());
  } else {
    // The selection must hold exactly the expected control and nothing else.
    EXPECT_EQ(Selection(), (std::vector<TControl*>{dynamic_cast<TControl*>(Form->FindComponent(C.Selected))}));
    EXPECT_TRUE(Form->StretchHandle1->Visible());
  }
}

// The name generator turns each case's Name into the test's suffix, so names must stay unique and
// valid identifiers. QuickRep1's (20, 250) lies below its band, which covers report rows 38 to
// 128.
INSTANTIATE_TEST_SUITE_P(
    Controls, DemoPressTest,
    ::testing::Values(TPressCase{"Label", "Label1", {20, 8}, "Label1"},
                      TPressCase{"Shape", "Shape1", {60, 20}, "Shape1"},
                      TPressCase{"Memo", "Memo1", {60, 40}, "Memo1"},
                      TPressCase{"Button1", "Button1", {40, 16}, "Button1"},
                      TPressCase{"ReportBand", "QRBand1", {150, 10}, "QRBand1"},
                      TPressCase{"ReportLabel", "QRLabel1", {5, 5}, "QRLabel1"},
                      TPressCase{"ReportText", "QRDBText1", {5, 5}, "QRDBText1"},
                      TPressCase{"ReportPageOutsideItsBand", "QuickRep1", {20, 250}, nullptr},
                      TPressCase{"EditInsideThePanel", "Edit1", {20, 10}, "Edit1"},
                      TPressCase{"PanelOutsideTheEdit", "Panel1", {10, 10}, "Panel1"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(DemoStartupTest, RightPressSelectsLikeLeftPress) {
  ClickOn(Form->Shape1, 60, 20, TMouseButton::mbRight);
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Form->Shape1}));
}

TEST_F(DemoStartupTest, PressingACommandButtonNeverChangesTheSelection) {
  for (TButton* B : {Form->Button2, Form->Button3, Form->Button4, Form->Button5}) {
    SCOPED_TRACE(B->Name());
    // Selecting Label1 first makes any change to the selection visible.
    ClickOn(Form->Label1, 20, 8);
    // Pressed and released off the button: its press binding alone would show here.
    const TPoint P = At(B, 40, 16);
    Screen.PressAt(P.X, P.Y);
    // Releasing 100 pixels below the button means no click fires. Only a press binding could act,
    // and Terminated staying false shows that Button5 did not quit either.
    Screen.ReleaseAt(P.X, P.Y + 100);
    EXPECT_EQ(Selection(), (std::vector<TControl*>{Form->Label1}));
    EXPECT_FALSE(Screen.App().Terminated());
  }
}

TEST_F(DemoStartupTest, ChoosingTestFromTheHandlesMenuDoesNothing) {
  ClickOn(Form->Label1, 20, 8);
  const TRect LabelBefore = Form->Label1->BoundsRect();
  // The right press keeps Label1 selected and opens PopupMenu1.
  ClickOn(Form->Label1, 20, 8, TMouseButton::mbRight);
  ASSERT_TRUE(Form->PopupMenu1->IsOpen());
  const TRect Menu = WindowSystem().TopOverlay()->Bounds();
  // (10, 5) from the menu's corner lands on its first row, which the items check above shows to be
  // test1.
  Screen.Click(Menu.Left + 10, Menu.Top + 5);
  EXPECT_FALSE(Form->PopupMenu1->IsOpen());
  EXPECT_FALSE(WindowSystem().HasOverlay());
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Form->Label1}));
  EXPECT_EQ(Form->Label1->BoundsRect(), LabelBefore);
  EXPECT_FALSE(Locked());
  EXPECT_FALSE(Screen.App().Terminated());
}

TEST_F(DemoStartupTest, CloseBoxEndsTheProgramLikeQuit) {
  // Asks the form to close the way the window's close box would.
  Screen.CloseRequest();
  EXPECT_TRUE(Form->IsClosed());
  EXPECT_TRUE(Screen.App().Terminated());
}

}  // namespace
}  // namespace demo::test
