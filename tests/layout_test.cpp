// The layout reader: building a form from its description (classes, owners, parents,
// values in the order written, event bindings), the class registry seen from another
// module, and malformed descriptions that must fail cleanly, naming the place.
//
// Sections: building the sample, order, the registry from another module, malformed
// descriptions, the setters' and getters' callable (TPropFunction), properties
// registered after use.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/layout/ClassRegistry.h"
#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/window/Forms.h"
#include "toolkit/layout/LayoutReader.h"
#include "toolkit/controls/Menus.h"
#include "toolkit/controls/StdCtrls.h"
#include "TestScreen.h"
#include "toolkit/window/WindowSystem.h"

using namespace tk;
using tk::test::TTestScreen;

namespace {

// A form like the demo's, with a bit of everything the reader handles. Button1 names
// the popup menu that is written after it.
constexpr std::string_view SampleLayout = R"(// the sample form
TSampleForm Form1 {
  Left = 208
  Top = 109
  Width = 804
  Height = 476
  Caption = "Form1"
  Color = clBtnFace
  Font { Charset = DEFAULT_CHARSET  Color = clWindowText  Height = -13  Name = "System"  Style = [] }
  OldCreateOrder = true
  Scaled = false
  PixelsPerInch = 96
  TextHeight = 16
  OnCreate = FormCreate
  OnMouseMove = FormMouseMove

  TLabel Label1 {
    Left = 8  Top = 128  Width = 44  Height = 16
    Caption = "Label1"
    OnMouseDown = Button1MouseDown
  }
  TShape Shape1 {
    Left = 80  Top = 224  Width = 169  Height = 41
    Brush.Color = clMenu
    OnMouseDown = Button1MouseDown
  }
  TMemo Memo1 {
    Left = 8  Top = 24  Width = 201  Height = 89
    Lines = ["Memo1", "say \"hi\"\t\u{e9}", ]
    TabOrder = 1
    OnMouseDown = Button1MouseDown
  }
  TPanel Panel1 {
    Left = 216  Top = 88  Width = 185  Height = 113
    Caption = "Panel1"
    TabOrder = 2
    TEdit Edit1 {
      Left = 16  Top = 72  Width = 121  Height = 24
      Text = "Edit1"
      TabOrder = 0
      OnMouseDown = Button1MouseDown
    }
  }
  TButton Button1 {
    Left = 216  Top = 24  Width = 89  Height = 33
    Caption = "Button1"
    PopupMenu = PopupMenu1
    OnMouseDown = Button1MouseDown
  }
  TButton Button2 {
    Left = 8  Top = 386  Width = 89  Height = 33
    Caption = "Front"
    OnClick = Button2Click
  }
  /* not a control: owned by the form, without a parent */
  TPopupMenu PopupMenu1 {
    Left = 256
    Top = 232
    TMenuItem Item1 { Caption = "test" }
  }
}
)";

class TSampleForm : public TForm {
 public:
  // With LoadSample the form builds itself from SampleLayout, as a program's form does.
  explicit TSampleForm(TComponent* AOwner, bool LoadSample = true) : TForm(AOwner) {
    // Handlers are registered by name before anything is loaded, because the reader resolves
    // bindings such as OnMouseDown = Button1MouseDown while it reads. A name with no handler fails
    // the build, and so does a handler of another event type, as the Meaning cases "unknown
    // handler" and "does not fit OnClick" expect. The mouse-down handler logs the sender's name
    // and the X,Y it was given.
    RegisterHandler("Button1MouseDown", TMouseEvent([this](TObject* S, TMouseButton, TShiftState, int X, int Y) {
                      Log.push_back("Button1MouseDown " + NameOf(S) + " " + std::to_string(X) + "," + std::to_string(Y));
                    }));
    RegisterHandler("Button2Click", TNotifyEvent([this](TObject* S) { Log.push_back("Button2Click " + NameOf(S)); }));
    RegisterHandler("FormCreate", TNotifyEvent([this](TObject* S) { Log.push_back("FormCreate " + NameOf(S)); }));
    // FormMouseMove only counts its calls. The test checks just that at least one move reached the
    // bare form, not how many the screen sent.
    RegisterHandler("FormMouseMove", TMouseMoveEvent([this](TObject*, TShiftState, int, int) { ++Moves; }));
    // Load runs inside the constructor, so the form is already built when it is constructed,
    // including when Screen.CreateForm makes it.
    if (LoadSample) Load(SampleLayout);
  }

  // With WithMembers, the reader binds the nine public pointers by name. It then fails on a bound
  // member that the description never writes, or one of another class, as the last two Meaning
  // cases expect. Pass false for descriptions that do not contain the sample's components. The
  // binding's class name is what the description's first word is checked against: TButton is
  // refused there, while the tests load TForm descriptions into this form and succeed.
  void Load(std::string_view Text, bool WithMembers = true) {
    TLayoutBinding Binding{"TSampleForm", {}};
    if (WithMembers)
      Binding.Members = {LayoutMember("Label1", Label1),   LayoutMember("Shape1", Shape1),
                         LayoutMember("Memo1", Memo1),     LayoutMember("Panel1", Panel1),
                         LayoutMember("Edit1", Edit1),     LayoutMember("Button1", Button1),
                         LayoutMember("Button2", Button2), LayoutMember("PopupMenu1", PopupMenu1),
                         LayoutMember("Item1", Item1)};
    // ReadLayout either builds everything or throws. After a throw, the error tests expect no
    // owned component, no child control, all members null, the old name and no loading state.
    ReadLayout(*this, Text, Binding);
  }

  // Called after failed loads to show that the reader reset every bound pointer it had set, not
  // only that it removed the components.
  bool AllMembersNull() const {
    return !Label1 && !Shape1 && !Memo1 && !Panel1 && !Edit1 && !Button1 && !Button2 && !PopupMenu1 && !Item1;
  }

  // Filled by the reader only when Load binds members; they stay null after a failed load.
  TLabel* Label1 = nullptr;
  TShape* Shape1 = nullptr;
  TMemo* Memo1 = nullptr;
  TPanel* Panel1 = nullptr;
  TEdit* Edit1 = nullptr;
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* Item1 = nullptr;
  // Handlers append here in the order the events arrive; tests compare the whole sequence.
  std::vector<std::string> Log;
  int Moves = 0;

 private:
  // Casts the sender to TComponent to read its Name. The senders seen in these tests are the form
  // and the components the reader created.
  static std::string NameOf(TObject* S) { return static_cast<TComponent*>(S)->Name(); }
};

// A class of another module, registered through the public API as such a module does.
class TGauge : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  // Odd values throw, so a test can see a setter's refusal come back through the reader: Level = 4
  // is kept, while Level = 3 fails with "value refused by Level: levels are even".
  void SetLevel(int Value) {
    if (Value % 2 != 0) throw Exception("levels are even");
    Level = Value;
  }
  int Level = 0;
  double Ratio = 0;
  std::vector<double> Marks;
  std::vector<std::string> Labels;
  // Receives the Options set as bits, using the symbol table given at registration.
  std::uint8_t Flags = 0;
};

// Registers TGauge in the process-wide registry under TCustomControl, so it inherits that class's
// properties: Left, Caption and Tag are read without being listed here. SetUp calls this before
// every test, and the Contains guard is needed because Register throws on a name already taken, as
// RegistryRefusesDuplicateNamesAndUnknownParents checks.
void RegisterGaugeClasses() {
  auto& R = TClassRegistry::Instance();
  if (R.Contains("TGauge")) return;
  // Each maker pairs a name with a setter for the parsed value and a getter. Int's setter receives
  // std::int64_t, so narrowing to int happens in the lambda. Set also takes its table of
  // symbol-to-bit pairs, and the elements written are combined from it.
  R.Register<TGauge>("TGauge", "TCustomControl",
                     {
                         prop::Int<TGauge>("Level", [](TGauge& G, std::int64_t V) { G.SetLevel(static_cast<int>(V)); },
                                           [](const TGauge& G) { return G.Level; }),
                         prop::Real<TGauge>("Ratio", [](TGauge& G, double V) { G.Ratio = V; },
                                            [](const TGauge& G) { return G.Ratio; }),
                         prop::Reals<TGauge>("Marks", [](TGauge& G, const std::vector<double>& V) { G.Marks = V; },
                                             [](const TGauge& G) { return G.Marks; }),
                         prop::Strings<TGauge>("Labels", [](TGauge& G, const std::vector<std::string>& V) { G.Labels = V; },
                                               [](const TGauge& G) { return G.Labels; }),
                         prop::Set<TGauge, std::uint8_t>("Options", [](TGauge& G, std::uint8_t V) { G.Flags = V; },
                                                         [](const TGauge& G) { return G.Flags; },
                                                         {{"goTicks", 1}, {"goLabels", 2}, {"goFrame", 4}}),
                         // As a text property does where the faces load on first use.
                         prop::String<TGauge>(
                             "FaceFile",
                             [](TGauge&, const std::string& File) {
                               // The setter always throws EFontError, not the plain Exception
                               // Level uses. This lets a test check that such an error comes out
                               // of the reader as itself instead of being turned into a layout
                               // error.
                               throw EFontError("The font " + File + " is damaged");
                             },
                             [](const TGauge&) { return std::string(); }),
                     });
}

class LayoutTest : public ::testing::Test {
 protected:
  // Every test can use TGauge, whichever runs first.
  void SetUp() override { RegisterGaugeClasses(); }

  // Names of the components C owns, in ownership order. The first test compares them with the
  // order the description writes them in.
  std::vector<std::string> OwnedNames(const TComponent& C) const {
    std::vector<std::string> Names;
    for (int I = 0; I < C.ComponentCount(); ++I) Names.push_back(C.Components(I)->Name());
    return Names;
  }

  // A window system the tests create forms on and send clicks and moves to; forms built with a
  // null owner do not need it.
  TTestScreen Screen;
};

// ---- building the sample ------------------------------------------------------------

TEST_F(LayoutTest, CreatesComponentsInWrittenOrderOwnedByTheFormWithTheirParents) {
  // No owner and no screen: the constructor's Load has built the sample by the time the checks
  // run.
  TSampleForm Form(nullptr);
  EXPECT_EQ(Form.Name(), "Form1");
  // Ownership follows the written order depth first: Edit1 comes right after its Panel1 and Item1
  // after its menu. The form owns all of them, however deeply they are nested.
  EXPECT_EQ(OwnedNames(Form), (std::vector<std::string>{"Label1", "Shape1", "Memo1", "Panel1", "Edit1", "Button1",
                                                        "Button2", "PopupMenu1", "Item1"}));
  // Nested components too are owned by the form, not by the component they are written in.
  for (int I = 0; I < Form.ComponentCount(); ++I) EXPECT_EQ(Form.Components(I)->Owner(), &Form);

  // The members point at the components of those names, each of its class.
  ASSERT_FALSE(Form.AllMembersNull());
  // FindComponent looks up owned names, so each equality shows the reader bound the member to the
  // very object it created.
  EXPECT_EQ(Form.Label1, Form.FindComponent("Label1"));
  EXPECT_EQ(Form.Shape1, Form.FindComponent("Shape1"));
  EXPECT_EQ(Form.Memo1, Form.FindComponent("Memo1"));
  EXPECT_EQ(Form.Panel1, Form.FindComponent("Panel1"));
  EXPECT_EQ(Form.Edit1, Form.FindComponent("Edit1"));
  EXPECT_EQ(Form.Button1, Form.FindComponent("Button1"));
  EXPECT_EQ(Form.Button2, Form.FindComponent("Button2"));
  EXPECT_EQ(Form.PopupMenu1, Form.FindComponent("PopupMenu1"));
  EXPECT_EQ(Form.Item1, Form.FindComponent("Item1"));

  // Owner and parent differ: the edit lies in the panel, the menu in no control.
  EXPECT_EQ(Form.Edit1->Parent(), Form.Panel1);
  // Each control written directly in the form gets the form as parent. PopupMenu1 is left out of
  // this list because it is not a control, and Edit1 is checked on its own above.
  for (TControl* C : std::vector<TControl*>{Form.Label1, Form.Shape1, Form.Memo1, Form.Panel1, Form.Button1, Form.Button2})
    EXPECT_EQ(C->Parent(), &Form) << C->Name();
  EXPECT_EQ(Form.Panel1->ControlCount(), 1);
  // The menu item is added to the menu's item list instead of becoming anyone's child control.
  EXPECT_EQ(Form.PopupMenu1->Items(), (std::vector<TMenuItem*>{Form.Item1}));
  // The loading state is cleared after a successful build, on the form and on its components
  // alike.
  EXPECT_FALSE(Form.IsLoading());
  EXPECT_FALSE(Form.Label1->IsLoading());
}

TEST_F(LayoutTest, AppliesTheWrittenValues) {
  TSampleForm Form(nullptr);
  EXPECT_EQ(Form.Caption(), "Form1");
  // FromBounds takes Left, Top, Width and Height exactly as written: 208, 109, 804, 476.
  EXPECT_EQ(Form.BoundsRect(), TRect::FromBounds(208, 109, 804, 476));
  EXPECT_EQ(Form.Color(), clBtnFace);
  EXPECT_EQ(Form.Font().Height(), -13);
  EXPECT_EQ(Form.Font().Name(), "System");
  EXPECT_EQ(Form.Font().Color(), clWindowText);
  // Style = [] reads as the empty set, 0.
  EXPECT_EQ(Form.Font().Style(), 0);
  EXPECT_FALSE(Form.Scaled());
  EXPECT_TRUE(Form.OldCreateOrder());
  EXPECT_EQ(Form.PixelsPerInch(), 96);
  EXPECT_EQ(Form.TextHeight(), 16);

  EXPECT_EQ(Form.Label1->BoundsRect(), TRect::FromBounds(8, 128, 44, 16));
  EXPECT_EQ(Form.Label1->Caption(), "Label1");
  EXPECT_EQ(Form.Shape1->Brush().Color(), clMenu);
  EXPECT_EQ(Form.Memo1->Lines(), (std::vector<std::string>{"Memo1", "say \"hi\"\t\xC3\xA9"}));
  EXPECT_EQ(Form.Memo1->TabOrder(), 1);
  EXPECT_EQ(Form.Panel1->Caption(), "Panel1");
  EXPECT_EQ(Form.Edit1->BoundsRect(), TRect::FromBounds(16, 72, 121, 24));
  EXPECT_EQ(Form.Edit1->Text(), "Edit1");
  EXPECT_EQ(Form.Button2->Caption(), "Front");
  EXPECT_EQ(Form.Button1->PopupMenu(), Form.PopupMenu1);  // named before the menu was written
  // A menu has no bounds, so the written Left and Top land in DesignLeft and DesignTop.
  EXPECT_EQ(Form.PopupMenu1->DesignLeft(), 256);
  EXPECT_EQ(Form.PopupMenu1->DesignTop(), 232);
  EXPECT_EQ(Form.Item1->Caption(), "test");
}

// Each left-out property is compared with a freshly constructed component of the same class, so
// the test holds whatever the constructors set.
TEST_F(LayoutTest, PropertiesLeftOutKeepTheConstructorsValues) {
  TSampleForm Form(nullptr);
  TForm FreshForm(nullptr);
  TShape FreshShape(nullptr);
  TLabel FreshLabel(nullptr);
  TPanel FreshPanel(nullptr);
  TButton FreshButton(nullptr);
  TMenuItem FreshItem(nullptr);

  EXPECT_EQ(Form.ShowHint(), FreshForm.ShowHint());
  EXPECT_EQ(Form.Visible(), FreshForm.Visible());
  EXPECT_EQ(Form.Shape1->ShapeType(), FreshShape.ShapeType());
  EXPECT_EQ(Form.Shape1->Pen().Color(), FreshShape.Pen().Color());
  EXPECT_EQ(Form.Shape1->Pen().Width(), FreshShape.Pen().Width());
  EXPECT_EQ(Form.Shape1->Brush().Style(), FreshShape.Brush().Style());
  EXPECT_EQ(Form.Label1->Transparent(), FreshLabel.Transparent());
  EXPECT_EQ(Form.Panel1->BevelOuter(), FreshPanel.BevelOuter());
  EXPECT_EQ(Form.Button2->Enabled(), FreshButton.Enabled());
  EXPECT_EQ(Form.Button2->Visible(), FreshButton.Visible());
  // Only Button1 names a popup menu; the reader must not carry it over to its neighbour.
  EXPECT_EQ(Form.Button2->PopupMenu(), nullptr);
  EXPECT_EQ(Form.Button2->Cursor(), FreshButton.Cursor());
  EXPECT_EQ(Form.Item1->Enabled(), FreshItem.Enabled());
  // Events that are not written stay empty, even though other components bind handlers to the same
  // events.
  EXPECT_FALSE(Form.Item1->OnClick);
  EXPECT_FALSE(Form.Button2->OnMouseDown);
}

TEST_F(LayoutTest, BoundEventsReachTheFormsHandlersThroughRealInput) {
  auto& Form = Screen.CreateForm<TSampleForm>();
  // FormCreate is logged once when the screen creates the form; the log is then cleared so the
  // comparison covers only the input below.
  EXPECT_EQ(Form.Log, (std::vector<std::string>{"FormCreate Form1"}));
  Form.Log.clear();

  // Button2 spans 8..96 by 386..418, so 28,396 falls inside it.
  Screen.Click(8 + 20, 386 + 10);  // Button2
  // 13,134 is 5,6 from Label1's corner, and the handler logs 5,6: coordinates arrive relative to
  // the control pressed, here one that has no window of its own.
  Screen.PressAt(8 + 5, 128 + 6);  // Label1, a control without a window
  Screen.Release();
  // 239,169 lies 16+7 and 72+9 inside the panel, and is logged as 7,9, relative to Edit1 rather
  // than to Panel1.
  Screen.PressAt(216 + 16 + 7, 88 + 72 + 9);  // Edit1 inside Panel1
  Screen.Release();
  // No control lies at 600,300, so the move reaches the form's own OnMouseMove.
  Screen.MoveTo(600, 300);  // the bare form
  EXPECT_EQ(Form.Log, (std::vector<std::string>{"Button2Click Button2", "Button1MouseDown Label1 5,6",
                                                "Button1MouseDown Edit1 7,9"}));
  EXPECT_GT(Form.Moves, 0);
}

TEST_F(LayoutTest, SampleFormOnTheScreen) {
  auto& Form = Screen.CreateForm<TSampleForm>();
  // Queued work runs before pixels are read. SavePng keeps the picture under the given name for a
  // person to look at.
  Screen.Process();
  Screen.SavePng("layout_sample");
  // The shape is filled with the menu colour, the memo's field is white.
  EXPECT_EQ(Screen.Pixel(80 + 20, 224 + 20), ColorToRGB(clMenu));
  // 158,84 lies inside the memo, which spans 8..208 by 24..112.
  EXPECT_EQ(Screen.Pixel(8 + 150, 24 + 60), clWhite);
  EXPECT_EQ(Form.Shape1->Parent(), &Form);
}

// ---- order ----------------------------------------------------------------------------

struct TOrderCase {
  // Inserted between the braces of a button B in a bare form.
  const char* Body;  // settings of one button
  std::string Caption;
  bool ParentShowHint;
  int Width;
};

// Runs ValuesApplyInTheOrderWritten once per TOrderCase. The first case writes Caption twice, and
// the later value wins. The next two write ParentShowHint and ShowHint in both orders: false when
// ShowHint comes last, true when ParentShowHint does. The last writes Width twice, and the later
// 0x20 is read as hexadecimal 32. Caption is expected empty whenever it is not written.
class LayoutOrderTest : public LayoutTest, public ::testing::WithParamInterface<TOrderCase> {};

TEST_P(LayoutOrderTest, ValuesApplyInTheOrderWritten) {
  TSampleForm Form(nullptr, false);
  // Members are not bound, since B is not one of the sample's names.
  Form.Load("TSampleForm F { TButton B { " + std::string(GetParam().Body) + " } }", false);
  auto* B = dynamic_cast<TButton*>(Form.FindComponent("B"));
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->Caption(), GetParam().Caption);
  EXPECT_EQ(B->ParentShowHint(), GetParam().ParentShowHint);
  EXPECT_EQ(B->Width(), GetParam().Width);
}

// Showing a hint clears ParentShowHint, so only the order decides what stays.
INSTANTIATE_TEST_SUITE_P(
    Order, LayoutOrderTest,
    ::testing::Values(TOrderCase{"Width = 10 Caption = \"one\" Caption = \"two\"", "two", true, 10},
                      TOrderCase{"Width = 10 ParentShowHint = true ShowHint = true", "", false, 10},
                      TOrderCase{"ShowHint = true ParentShowHint = true Width = 10", "", true, 10},
                      TOrderCase{"Width = 50 Width = 0x20", "", true, 32}));

// ---- the registry from another module -------------------------------------------------

TEST_F(LayoutTest, ModuleClassesInheritTheToolkitsPropertiesAndTakeTheirOwn) {
  TSampleForm Form(nullptr, false);
  // Left, Caption and Tag come from toolkit classes above TGauge, the rest from TGauge's own list.
  // -2.5e-1 is read as -0.25, and the set's elements may come in any order.
  Form.Load(R"(TForm Form2 {
    TGauge G {
      Left = 5  Caption = "gauge"  Tag = -7
      Level = 4  Ratio = -2.5e-1  Marks = [1, 2.5, -3]  Labels = []  Options = [goFrame, goTicks]
    }
  })",
            false);
  auto* G = dynamic_cast<TGauge*>(Form.FindComponent("G"));
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->Parent(), &Form);
  EXPECT_EQ(G->Left(), 5);
  EXPECT_EQ(G->Caption(), "gauge");
  EXPECT_EQ(G->Tag(), -7);
  EXPECT_EQ(G->Level, 4);
  EXPECT_DOUBLE_EQ(G->Ratio, -0.25);
  EXPECT_EQ(G->Marks, (std::vector<double>{1, 2.5, -3}));
  EXPECT_TRUE(G->Labels.empty());
  // goFrame 4 plus goTicks 1 gives 5.
  EXPECT_EQ(G->Flags, 5);
}

// Every colour property names the same constants: one table, not a copy per property.
TEST_F(LayoutTest, ColourPropertiesShareOneTableOfNames) {
  auto& R = TClassRegistry::Instance();
  const std::pair<const char*, const char*> Props[] = {
      {"TControl", "Color"}, {"TControl", "Font.Color"}, {"TShape", "Brush.Color"}, {"TShape", "Pen.Color"}};
  for (const auto& [Class, Name] : Props) {
    SCOPED_TRACE(std::string(Class) + "." + Name);
    const TClassInfo* Info = R.Find(Class);
    ASSERT_NE(Info, nullptr);
    const TPropertyInfo* P = Info->FindProperty(Name);
    ASSERT_NE(P, nullptr);
    // SharesWith asks whether the property holds the very table ColorSymbols() returns; the size
    // check shows it holds all of its entries.
    EXPECT_TRUE(P->Symbols.SharesWith(ColorSymbols()));
    EXPECT_EQ(P->Symbols.size(), ColorSymbols().size());
  }
  // Tables of their own stay apart, and an empty one names nothing.
  const TPropertyInfo* Style = R.Find("TShape")->FindProperty("Brush.Style");
  ASSERT_NE(Style, nullptr);
  // Brush.Style has its own two-entry table, first bsSolid, kept apart from the colour names.
  EXPECT_FALSE(Style->Symbols.SharesWith(ColorSymbols()));
  ASSERT_EQ(Style->Symbols.size(), 2u);
  EXPECT_EQ(Style->Symbols.front().first, "bsSolid");
  // A default TSymbols is empty, with begin equal to end. A property that takes no constants, such
  // as Left, reports size 0.
  const TSymbols None;
  EXPECT_TRUE(None.empty());
  EXPECT_EQ(None.begin(), None.end());
  EXPECT_EQ(R.Find("TControl")->FindProperty("Left")->Symbols.size(), 0u);
}

TEST_F(LayoutTest, RegistryRefusesDuplicateNamesAndUnknownParents) {
  auto& R = TClassRegistry::Instance();
  // A taken name throws; RegisterGaugeClasses avoids this with its Contains guard.
  EXPECT_THROW(R.Register<TGauge>("TGauge", "TCustomControl"), Exception);
  // An unknown parent also throws, and the next check shows the failed call left no TGauge2
  // behind.
  EXPECT_THROW(R.Register<TGauge>("TGauge2", "TNoSuchParent"), Exception);
  EXPECT_FALSE(R.Contains("TGauge2"));
  ASSERT_NE(R.Find("TButton"), nullptr);
  EXPECT_NE(R.Find("TButton")->FindProperty("OnKeyDown"), nullptr);  // from TWinControl
  EXPECT_EQ(R.Find("TLabel")->FindProperty("OnKeyDown"), nullptr);   // not a windowed control
}

// ---- malformed descriptions -----------------------------------------------------------

struct TBadCase {
  // The whole description, often built with WithLabel or Nested.
  std::string Text;
  // Line and Column are 1-based. The expected values count a tab and a two-byte é as one column
  // each, and CRLF as one line break.
  int Line;
  int Column;
  // Must appear somewhere in the error's Reason; it need not be the whole message.
  std::string Fragment;
};

// gtest prints parameters with this, so a failing case shows its fragment instead of a text that
// can run to tens of thousands of characters.
std::ostream& operator<<(std::ostream& Os, const TBadCase& C) { return Os << C.Fragment; }

std::string Nested(int Levels) {
  std::string S = "TSampleForm F {\n";
  for (int I = 0; I < Levels; ++I) S += "TPanel P" + std::to_string(I) + " {\n";
  for (int I = 0; I < Levels; ++I) S += "}";
  return S + "}";
}

// A form whose first lines are valid: Label1 exists when the fault is met.
std::string WithLabel(const std::string& Rest) { return "TSampleForm F {\n  TLabel Label1 { Caption = \"x\" }\n" + Rest; }

class LayoutErrorTest : public LayoutTest, public ::testing::WithParamInterface<TBadCase> {};

// Each bad description must throw ELayoutError at the expected place and leave the form as it was.
// The form is renamed to Before first, so a load that had already renamed it to F would be seen.
TEST_P(LayoutErrorTest, FailsAtThePlaceNamedAndLeavesNothingBehind) {
  TSampleForm Form(nullptr, false);
  Form.SetName("Before");
  try {
    Form.Load(GetParam().Text);
    FAIL() << "no error for: " << GetParam().Text;
  } catch (const ELayoutError& E) {
    EXPECT_EQ(E.Line(), GetParam().Line) << E.what();
    EXPECT_EQ(E.Column(), GetParam().Column) << E.what();
    // Reason holds the message alone; what() must also carry the position, as the next check
    // requires.
    EXPECT_NE(E.Reason().find(GetParam().Fragment), std::string::npos) << E.what();
    const std::string Prefix = "line " + std::to_string(E.Line()) + ", column " + std::to_string(E.Column()) + ": ";
    // rfind starting at position 0 can match only at the start, making this a starts-with test for
    // "line L, column C: ".
    EXPECT_EQ(std::string(E.what()).rfind(Prefix, 0), 0u) << E.what();
  }
  EXPECT_EQ(Form.ComponentCount(), 0);
  EXPECT_EQ(Form.ControlCount(), 0);
  EXPECT_TRUE(Form.AllMembersNull());
  EXPECT_EQ(Form.Name(), "Before");
  EXPECT_FALSE(Form.IsLoading());
}

INSTANTIATE_TEST_SUITE_P(
    Syntax, LayoutErrorTest,
    ::testing::Values(
        TBadCase{"", 1, 1, "expected the form's class name"},
        TBadCase{"TSampleForm {", 1, 13, "expected the form's name"},
        TBadCase{WithLabel("  Caption \"y\"\n}"), 3, 11, "expected '=' after property name"},
        TBadCase{WithLabel("  Caption = \n}"), 4, 1, "expected a value after '='"},
        TBadCase{WithLabel("  TButton B1 Caption = \"y\" }\n}"), 3, 14, "expected '{' after the component name"},
        TBadCase{WithLabel("  TButton B1 {\n"), 4, 1, "expected '}' before the end"},
        TBadCase{WithLabel("}\n}"), 4, 1, "expected the end of the description"},
        TBadCase{WithLabel("  Caption = \"abc\n}"), 3, 13, "unterminated string"},
        TBadCase{WithLabel("  Caption = \"a\\qb\"\n}"), 3, 15, "unknown escape sequence '\\q'"},
        TBadCase{WithLabel("  /* never closed\n}"), 3, 3, "unterminated comment"},
        TBadCase{WithLabel("  Tag = @\n}"), 3, 9, "unexpected character '@'"},
        TBadCase{WithLabel("\t \tTag =\t@\n}"), 3, 10, "unexpected character '@'"},
        TBadCase{"TSampleForm F {\r\n\r\n  Tag = @\r\n}", 3, 9, "unexpected character '@'"},
        TBadCase{WithLabel("  Caption = \"\xC3\xA9\" Tag = 1 Caption = \"\" Tag = 2x\n}"), 3, 45, "expected a separator"},
        TBadCase{WithLabel("  Tag = 99999999999999999999\n}"), 3, 9, "integer out of range"},
        TBadCase{WithLabel("  Tag = 12px\n}"), 3, 11, "expected a separator after the number"},
        TBadCase{WithLabel("  TMemo M1 { Lines = [\"a\" \"b\"] }\n}"), 3, 27, "expected ',' or ']'"},
        TBadCase{"TSampleForm F {\n  Caption = \"\xC3\xA9t\xC3\xA9\" Tag = $\n}", 2, 25, "unexpected character '$'"},
        TBadCase{Nested(40), 33, 1, "nested deeper than 32 levels"},
        TBadCase{Nested(50000), 33, 1, "nested deeper than 32 levels"},
        TBadCase{WithLabel("  Font { { } }\n}"), 3, 10, "expected a property name or '}' in group 'Font'"},
        TBadCase{"TSampleForm F {\n  Caption = \"" + std::string(70000, 'a') + "\"\n}", 2, 13, "string longer than"},
        TBadCase{"TSampleForm F { Caption = \"" + std::string(MaxLayoutTextBytes, 'a') + "\" }", 1, 1,
                 "description longer than"}));

INSTANTIATE_TEST_SUITE_P(
    Meaning, LayoutErrorTest,
    ::testing::Values(
        TBadCase{"TButton F {\n}", 1, 1, "expected the form's class 'TSampleForm'"},
        TBadCase{"TOtherForm F {\n}", 1, 1, "unknown class 'TOtherForm'"},
        TBadCase{WithLabel("  TWidget W1 { }\n}"), 3, 3, "unknown class 'TWidget'"},
        TBadCase{WithLabel("  TForm F2 { }\n}"), 3, 3, "cannot be created"},
        TBadCase{WithLabel("  TButton B1 { Colour = clRed }\n}"), 3, 16, "unknown property 'Colour' of TButton"},
        TBadCase{WithLabel("  Font.Nmae = \"Arial\"\n}"), 3, 3, "unknown property 'Font.Nmae'"},
        TBadCase{WithLabel("  Pen { Color = clRed }\n}"), 3, 3, "unknown property group 'Pen'"},
        TBadCase{WithLabel("  TButton B1 { OnClick = Nowhere }\n}"), 3, 26, "unknown handler 'Nowhere'"},
        TBadCase{WithLabel("  TButton B1 { OnClick = Button1MouseDown }\n}"), 3, 26, "does not fit OnClick"},
        TBadCase{WithLabel("  TButton B1 { Left = \"8\" }\n}"), 3, 23, "expected an integer for Left"},
        TBadCase{WithLabel("  TButton B1 { Visible = 1 }\n}"), 3, 26, "expected true or false for Visible"},
        TBadCase{WithLabel("  TButton B1 { Caption = Label1 }\n}"), 3, 26, "expected a string for Caption"},
        TBadCase{WithLabel("  TButton B1 { TabOrder = 40000 }\n}"), 3, 27, "out of range for TabOrder"},
        TBadCase{WithLabel("  Font.Charset = 256\n}"), 3, 18, "out of range for Font.Charset"},
        TBadCase{WithLabel("  Color = clPuce\n}"), 3, 11, "unknown constant 'clPuce'"},
        TBadCase{WithLabel("  Font.Style = fsBold\n}"), 3, 16, "expected a set"},
        TBadCase{WithLabel("  Font.Style = [fsBold, fsHeavy]\n}"), 3, 25, "in the set for Font.Style"},
        TBadCase{WithLabel("  TShape S1 { ShapeType = stTriangle }\n}"), 3, 27, "expected one of stRectangle"},
        TBadCase{WithLabel("  TMemo M1 { Lines = \"one line\" }\n}"), 3, 22, "expected a list of strings"},
        TBadCase{WithLabel("  TMemo M1 { Lines = [\"a\", 2] }\n}"), 3, 28, "expected a string in the list"},
        TBadCase{WithLabel("  TGauge G1 { Level = 3 }\n}"), 3, 23, "value refused by Level: levels are even"},
        TBadCase{WithLabel("  TButton B1 { PopupMenu = Nothing }\n}"), 3, 28, "unknown component 'Nothing'"},
        TBadCase{WithLabel("  TButton B1 { PopupMenu = Label1 }\n}"), 3, 28, "expected a TPopupMenu for PopupMenu"},
        TBadCase{WithLabel("  TLabel Label1 { }\n}"), 3, 10, "duplicate component name 'Label1'"},
        TBadCase{WithLabel("  TPanel P1 { TMenuItem I1 { } }\n}"), 3, 15, "a TPanel cannot hold a TMenuItem"},
        TBadCase{WithLabel("  TLabel L2 { TButton B2 { } }\n}"), 3, 15, "a TLabel cannot hold a TButton"},
        TBadCase{WithLabel("  TButton Shape1 { }\n}"), 3, 11, "expected a TShape for the form's member 'Shape1'"},
        TBadCase{WithLabel("}"), 3, 2, "expected a component named 'Shape1'"}));

TEST_F(LayoutTest, AFailedReferenceLeavesNoDanglingMenuOnTheForm) {
  TSampleForm Form(nullptr, false);
  // The form's own reference is applied before the later fault is met.
  EXPECT_THROW(Form.Load("TSampleForm F {\n PopupMenu = M\n TPopupMenu M { }\n TButton B { PopupMenu = Zzz }\n}", false),
               ELayoutError);
  // The form's PopupMenu = M names M before M is written, and the reader sets it while reading.
  // The later unknown Zzz then fails, and the undo clears it along with the components.
  EXPECT_EQ(Form.ComponentCount(), 0);
  EXPECT_EQ(Form.PopupMenu(), nullptr);
}

// Items written inside an item are its submenu, in the order written; the menu's
// OnPopup is bound like any event.
TEST_F(LayoutTest, ItemsInsideAnItemMakeASubmenu) {
  TSampleForm Form(nullptr, false);
  // S holds S1 and S2, and S2 holds S21. Only the items written directly inside a menu or item
  // become its items.
  Form.Load("TSampleForm F {\n TPopupMenu M {\n  OnPopup = Button2Click\n  TMenuItem A { }\n"
            "  TMenuItem S {\n   TMenuItem S1 { }\n   TMenuItem S2 { TMenuItem S21 { } }\n  }\n }\n}",
            false);
  auto* M = dynamic_cast<TPopupMenu*>(Form.FindComponent("M"));
  auto* A = dynamic_cast<TMenuItem*>(Form.FindComponent("A"));
  auto* S = dynamic_cast<TMenuItem*>(Form.FindComponent("S"));
  auto* S2 = dynamic_cast<TMenuItem*>(Form.FindComponent("S2"));
  ASSERT_TRUE(M && A && S && S2);
  // Nested items are not listed in the menu; they belong to their enclosing item.
  EXPECT_EQ(M->Items(), (std::vector<TMenuItem*>{A, S}));
  EXPECT_EQ(S->Items(), (std::vector<TMenuItem*>{dynamic_cast<TMenuItem*>(Form.FindComponent("S1")), S2}));
  EXPECT_EQ(S2->Items(), (std::vector<TMenuItem*>{dynamic_cast<TMenuItem*>(Form.FindComponent("S21"))}));
  // IsSubmenu is true only for an item that holds items.
  EXPECT_FALSE(A->IsSubmenu());
  EXPECT_TRUE(S->IsSubmenu());
  // Popup fires the bound OnPopup, which logs the menu as sender; CloseUp then closes it again.
  M->Popup(0, 0);
  EXPECT_EQ(Form.Log, std::vector<std::string>{"Button2Click M"});
  M->CloseUp();
}

TEST_F(LayoutTest, ActiveControlNamedBeforeItIsWrittenTakesTheFocusOnShow) {
  TSampleForm Form(nullptr, false);
  // E2 is named before it is written and lies inside a panel, yet it must still be resolved and
  // later take the focus.
  Form.Load("TSampleForm F {\n ActiveControl = E2\n TEdit E1 { TabOrder = 0 }\n"
            " TPanel P { TabOrder = 1  TEdit E2 { } }\n}",
            false);
  // Focus is given only when the form is shown, and the checks read it after the screen has
  // processed the show.
  Form.ShowForm();
  Screen.Process();
  EXPECT_EQ(WindowSystem().Focus(), Form.FindComponent("E2"));

  TSampleForm Other(nullptr, false);
  try {
    // A label is not a TWinControl, so the reader refuses it as ActiveControl.
    Other.Load("TSampleForm F {\n TLabel L { }\n ActiveControl = L\n}", false);
    FAIL() << "a label cannot take the focus";
  } catch (const ELayoutError& E) {
    EXPECT_NE(E.Reason().find("expected a TWinControl for ActiveControl"), std::string::npos) << E.what();
  }
  // Applied, then undone with everything else when a later reference fails.
  EXPECT_THROW(Other.Load("TSampleForm F {\n ActiveControl = B\n TButton B { PopupMenu = Zzz }\n}", false),
               ELayoutError);
  // ActiveControl was set to B while reading, and the failure on Zzz must undo that too, leaving
  // no pointer to the destroyed button.
  EXPECT_EQ(Other.ComponentCount(), 0);
  EXPECT_EQ(Other.ActiveControl(), nullptr);
}

// Cut anywhere before its last brace, the sample is incomplete: every cut must fail with
// a layout error (not another exception, not a crash) and leave the form empty.
TEST_F(LayoutTest, EveryTruncationOfTheSampleFailsCleanly) {
  // Complete is the index of the final '}'. Every Length below it drops at least that brace, so
  // each prefix is incomplete, from the empty text through cuts inside strings, escapes and
  // comments.
  const std::size_t Complete = SampleLayout.rfind('}');
  for (std::size_t Length = 0; Length < Complete; ++Length) {
    // A fresh form for every cut, so leftovers from one cut cannot hide or cause another's
    // failure.
    TSampleForm Form(nullptr, false);
    EXPECT_THROW(Form.Load(SampleLayout.substr(0, Length)), ELayoutError) << "cut at " << Length;
    ASSERT_EQ(Form.ComponentCount(), 0) << "cut at " << Length;
    ASSERT_TRUE(Form.AllMembersNull()) << "cut at " << Length;
  }
}

// A font that fails while a value is measured is no fault of the description: the font's
// own error comes out, naming the file, and the build is undone as for any failure.
TEST_F(LayoutTest, AFontFailingWhileAValueIsAppliedIsReportedAsTheFonts) {
  TSampleForm Form(nullptr, false);
  try {
    // The text is valid; only G1's FaceFile setter throws, with EFontError.
    Form.Load(WithLabel("  TGauge G1 { FaceFile = \"DejaVuSans.ttf\" }\n}"));
    FAIL() << "the font's failure was swallowed";
  } catch (const ELayoutError& E) {
    // Caught first, so the test fails if the font's error is wrapped into a layout error.
    FAIL() << "reported as the description's: " << E.what();
  } catch (const EFontError& E) {
    EXPECT_STREQ(E.what(), "The font DejaVuSans.ttf is damaged");
  }
  // The build is undone after a font error just as after a layout error.
  EXPECT_EQ(Form.ComponentCount(), 0);
  EXPECT_TRUE(Form.AllMembersNull());
}

TEST_F(LayoutTest, TheFormCanBeBuiltAgainAfterAFailure) {
  TSampleForm Form(nullptr, false);
  // Caption = 1 is a type error met after Label1 exists. The second load into the same form can
  // succeed only if that Label1 was removed, or it would clash as a duplicate name.
  EXPECT_THROW(Form.Load(WithLabel("  TButton Button1 { Caption = 1 }\n}")), ELayoutError);
  Form.Load(SampleLayout);
  // The same nine components as a form built directly.
  EXPECT_EQ(Form.ComponentCount(), 9);
  EXPECT_EQ(Form.Label1->Caption(), "Label1");
}

}  // namespace

// A property's setter and getter hold any callable, as std::function did: member
// function pointers and the makers' small lambdas in place, larger ones on the heap,
// copies that keep working after the original is gone, and an empty one that says so.
TEST(PropFunctionTest, HoldsEveryKindOfCallableAndCopiesIt) {
  TPropFunction<int(int)> Empty;
  EXPECT_FALSE(Empty);
  // Calling an empty one throws std::bad_function_call, as std::function does.
  EXPECT_THROW(Empty(1), std::bad_function_call);
  EXPECT_FALSE((TPropFunction<int(int)>(nullptr)));
  int (*NoPointer)(int) = nullptr;
  EXPECT_FALSE(TPropFunction<int(int)>(NoPointer)) << "a null function pointer is empty, as in std::function";

  struct TBox {
    int Value = 3;
    int Times(int K) const { return Value * K; }
  };
  // A pointer to a const member function; the object is passed as the first call argument.
  int (TBox::*Member)(int) const = &TBox::Times;
  const std::string Long(100, 'x');  // too large to be held in place
  // Each entry converts a different kind of callable to the same TPropFunction type.
  const std::vector<std::pair<const char*, TPropFunction<int(TBox&, int)>>> Cases = {
      {"member function pointer", Member},
      {"stateless lambda", [](TBox& B, int K) { return B.Value * K; }},
      {"lambda holding a member pointer", [Member](TBox& B, int K) { return (B.*Member)(K); }},
      {"lambda holding a string", [Long](TBox& B, int K) { return B.Value * K + static_cast<int>(Long.size()) - 100; }},
  };
  for (const auto& [Name, Fn] : Cases) {
    TBox Box;
    ASSERT_TRUE(Fn) << Name;
    // Every kind computes Value times K, so 3 × 7 = 21. The string lambda adds Long.size() - 100,
    // which is 0.
    EXPECT_EQ(Fn(Box, 7), 21) << Name;
    // The copy is made from a heap-held original that is then destroyed. Kept must still work on
    // its own: with Value 5, 5 × 2 = 10.
    auto Copy = std::make_unique<TPropFunction<int(TBox&, int)>>(Fn);
    TPropFunction<int(TBox&, int)> Kept = *Copy;
    Copy.reset();
    Box.Value = 5;
    EXPECT_EQ(Kept(Box, 2), 10) << Name << ": a copy outlives the one it was made from";
  }
}

// What a setter throws reaches the reader, which names the refused value.
TEST(PropFunctionTest, PassesArgumentsThroughAndExceptionsOut) {
  std::string Seen;
  // Captures Seen by reference, so the call's argument is visible outside; an empty argument
  // throws instead of storing.
  TPropFunction<void(const std::string&)> Set = [&Seen](const std::string& V) {
    if (V.empty()) throw Exception("empty");
    Seen = V;
  };
  Set("abc");
  EXPECT_EQ(Seen, "abc");
  EXPECT_THROW(Set(""), Exception);
}

// A type registered under no class of its own (a program's form) is read and written as
// its nearest registered ancestor; that answer is remembered, and a class registered
// later that lies nearer replaces it.
class TLevelMeter : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
};
// A class below TLevelMeter, which is registered only partway through the test, so the nearest
// registered class changes under it.
class TStereoMeter : public TLevelMeter {
 public:
  using TLevelMeter::TLevelMeter;
};

TEST_F(LayoutTest, NearestClassFollowsClassesRegisteredLater) {
  auto& R = TClassRegistry::Instance();
  // The meter gets a live form as owner.
  auto& Form = Screen.CreateForm<TForm>();
  auto* Meter = new TStereoMeter(&Form);
  // The registry is process-wide. On a repeated run TLevelMeter is already registered, so only the
  // final answer is checked.
  if (!R.Contains("TLevelMeter")) {
    ASSERT_NE(R.NearestClassOf(*Meter), nullptr);
    EXPECT_EQ(R.NearestClassOf(*Meter)->Name(), "TCustomControl");
    // A repeated question must give the same answer; this is the answer the later registration has
    // to replace.
    EXPECT_EQ(R.NearestClassOf(*Meter)->Name(), "TCustomControl") << "asked again, the same answer";
    R.Register<TLevelMeter>("TLevelMeter", "TCustomControl");
  }
  ASSERT_NE(R.NearestClassOf(*Meter), nullptr);
  // TLevelMeter lies nearer than TCustomControl, and it must now win even though the old answer
  // was already given.
  EXPECT_EQ(R.NearestClassOf(*Meter)->Name(), "TLevelMeter");
}

// The lookup table holds many names that collide in it: every one is found as itself,
// the nearest class's winning, and names close to them are not found.
class TTapeMeter : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
};
class TTwinTapeMeter : public TTapeMeter {
 public:
  using TTapeMeter::TTapeMeter;
};

TEST_F(LayoutTest, ManyPropertiesAreEachFoundByNameAndNearNamesAreNot) {
  auto& R = TClassRegistry::Instance();
  // Register throws on a taken name, and the registry outlives a single run.
  if (R.Contains("TTapeMeter")) GTEST_SKIP() << "registered by an earlier repetition";
  // Makes Int properties Track0, Track{Step}, … below Count, with setters that do nothing. Tag is
  // a std::type_identity, so the class type is chosen without an object.
  const auto Props = [](int Count, int Step, auto Tag) {
    using T = typename decltype(Tag)::type;
    std::vector<TPropertyInfo> Out;
    for (int I = 0; I < Count; I += Step)
      Out.push_back(prop::Int<T>("Track" + std::to_string(I), [](T&, std::int64_t) {}, [](const T&) { return 0; }));
    return Out;
  };
  // 300 properties, Track0 to Track299.
  R.Register<TTapeMeter>("TTapeMeter", "TCustomControl", Props(300, 1, std::type_identity<TTapeMeter>{}));
  // With Step 3 the twin redefines 100 of them: Track0, Track3, … Track297.
  R.Register<TTwinTapeMeter>("TTwinTapeMeter", "TTapeMeter", Props(300, 3, std::type_identity<TTwinTapeMeter>{}));
  const TClassInfo* Tape = R.Find("TTapeMeter");
  const TClassInfo* Twin = R.Find("TTwinTapeMeter");
  ASSERT_TRUE(Tape && Twin);
  for (int I = 0; I < 300; ++I) {
    const std::string Name = "Track" + std::to_string(I);
    const TPropertyInfo* Own = Tape->FindProperty(Name);
    const TPropertyInfo* Nearest = Twin->FindProperty(Name);
    ASSERT_NE(Own, nullptr) << Name;
    ASSERT_NE(Nearest, nullptr) << Name;
    EXPECT_EQ(Own->Name, Name);
    EXPECT_EQ(Nearest->Name, Name);
    // Only the redefined names give the twin its own entry; all others resolve to the very entry
    // TTapeMeter holds.
    EXPECT_EQ(Nearest == Own, I % 3 != 0) << Name << ": the twin redefines every third";
  }
  // Near misses: empty, a bare prefix, one past the last, another case, a trailing space, a
  // leading zero, and partial names of Left. A lookup must match whole names exactly.
  for (const char* Absent : {"", "Track", "Track300", "track1", "Track1 ", "Track01", "Left.", "Lef"}) {
    EXPECT_EQ(Tape->FindProperty(Absent), nullptr) << Absent;
    EXPECT_EQ(Twin->FindProperty(Absent), nullptr) << Absent;
  }
  // A property two classes up, from TControl, is found through the whole chain.
  EXPECT_EQ(Twin->FindProperty("Left"), R.Find("TControl")->FindProperty("Left"));
  // Redefinitions replace inherited entries instead of adding new ones, so both classes write the
  // same number of properties.
  EXPECT_EQ(Twin->WriteOrder().size(), Tape->WriteOrder().size());
}

// ---- properties registered after use -----------------------------------------------------

// A class's properties are looked up through a table it builds once; a property its
// ancestor or itself registers later must still be found, the nearest class's winning.
class TPeakMeter : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  // Written only by the Hold properties registered during the test.
  int Hold = 0;
};
class TDualPeakMeter : public TPeakMeter {
 public:
  using TPeakMeter::TPeakMeter;
};

TEST_F(LayoutTest, PropertiesRegisteredAfterALookupAreFoundNearestFirst) {
  auto& R = TClassRegistry::Instance();
  // Both classes can be registered only once per process.
  if (R.Contains("TPeakMeter")) GTEST_SKIP() << "registered by an earlier repetition";
  R.Register<TPeakMeter>("TPeakMeter", "TCustomControl");
  R.Register<TDualPeakMeter>("TDualPeakMeter", "TPeakMeter");
  const TClassInfo* Dual = R.Find("TDualPeakMeter");
  ASSERT_NE(Dual, nullptr);
  // This lookup comes before Hold exists, so the class has already answered once when the property
  // is added.
  EXPECT_EQ(Dual->FindProperty("Hold"), nullptr);
  EXPECT_EQ(Dual->FindProperty("Left"), R.Find("TControl")->FindProperty("Left"));

  // Hold is added to the parent after the child has been searched. The child must still find it.
  R.FindMutable("TPeakMeter")->AddProperties({prop::Int<TPeakMeter>(
      "Hold", [](TPeakMeter& M, std::int64_t V) { M.Hold = static_cast<int>(V); }, [](const TPeakMeter& M) { return M.Hold; })});
  const TPropertyInfo* Inherited = Dual->FindProperty("Hold");
  ASSERT_NE(Inherited, nullptr);
  EXPECT_EQ(Inherited, R.Find("TPeakMeter")->FindProperty("Hold"));

  // The child's own Hold doubles on write and halves on read, so its result differs from the
  // parent's.
  R.FindMutable("TDualPeakMeter")->AddProperties({prop::Int<TDualPeakMeter>(
      "Hold", [](TDualPeakMeter& M, std::int64_t V) { M.Hold = static_cast<int>(V) * 2; },
      [](const TDualPeakMeter& M) { return M.Hold / 2; })});
  const TPropertyInfo* Own = Dual->FindProperty("Hold");
  ASSERT_NE(Own, nullptr);
  EXPECT_NE(Own, Inherited);
  EXPECT_EQ(R.Find("TPeakMeter")->FindProperty("Hold"), Inherited) << "the ancestor keeps its own";

  TSampleForm Form(nullptr, false);
  // The same Hold = 3 gives D 6 through the child's doubling setter, while P keeps 3 through the
  // parent's.
  Form.Load("TForm F {\n  TDualPeakMeter D { Hold = 3 }\n  TPeakMeter P { Hold = 3 }\n}", false);
  auto* D = dynamic_cast<TDualPeakMeter*>(Form.FindComponent("D"));
  auto* P = dynamic_cast<TPeakMeter*>(Form.FindComponent("P"));
  ASSERT_NE(D, nullptr);
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(D->Hold, 6);
  EXPECT_EQ(P->Hold, 3);
}

// A list with one property the registry refuses adds none of them: the class reads and
// writes as it did, with no half-registered property found by one lookup and not another.
class TTroughMeter : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  int Floor = 0;
};

TEST_F(LayoutTest, ARefusedPropertyListAddsNoneOfIt) {
  auto& R = TClassRegistry::Instance();
  // Registered on the first run only; later runs reuse it, since the checks below hold either way.
  if (!R.Contains("TTroughMeter")) R.Register<TTroughMeter>("TTroughMeter", "TCustomControl");
  TClassInfo* Cls = R.FindMutable("TTroughMeter");
  ASSERT_NE(Cls, nullptr);
  EXPECT_EQ(Cls->FindProperty("Floor"), nullptr);
  // Recorded so the failed registration can be shown to have added nothing to what the class
  // writes.
  const std::size_t Written = Cls->WriteOrder().size();
  TPropertyInfo NoGetter;
  NoGetter.Name = "Depth";
  NoGetter.Set = [](TComponent&, const TPropValue&) {};
  // Floor alone would be accepted, but NoGetter has a name and a setter and no getter. The
  // registry is expected to throw for the whole list and keep Floor out as well.
  EXPECT_THROW(Cls->AddProperties({prop::Int<TTroughMeter>(
                                       "Floor", [](TTroughMeter& M, std::int64_t V) { M.Floor = static_cast<int>(V); },
                                       [](const TTroughMeter& M) { return M.Floor; }),
                                   NoGetter}),
               Exception);
  // A later registration anywhere renews the class's tables: still nothing of the list.
  Cls->AddProperties({});
  // Even after its tables have been renewed, the class has no Floor and writes the same number of
  // properties.
  EXPECT_EQ(Cls->FindProperty("Floor"), nullptr);
  EXPECT_EQ(Cls->WriteOrder().size(), Written);
  TSampleForm Form(nullptr, false);
  try {
    // The reader sees the same tables, so Floor must be unknown here too.
    Form.Load("TForm F {\n  TTroughMeter T { Floor = 3 }\n}", false);
    FAIL() << "a property refused at registration was read";
  } catch (const ELayoutError& E) {
    EXPECT_NE(E.Reason().find("unknown property 'Floor' of TTroughMeter"), std::string::npos) << E.what();
  }
}
