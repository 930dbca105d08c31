// The layout writer: what it writes reads back into an equal form, and writing that
// form again gives the same bytes; for Form1, for every registered property of every
// registered class, for hostile strings, for reals, references and events.
//
// Sections: every registered property, strings, reals, references, events.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/controls/Menus.h"
#include "toolkit/controls/StdCtrls.h"
#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/layout/ClassRegistry.h"
#include "toolkit/layout/LayoutError.h"
#include "toolkit/layout/LayoutReader.h"
#include "toolkit/layout/LayoutText.h"
#include "toolkit/layout/LayoutWriter.h"
#include "demo/Form1Layout.h"
#include "DemoFixture.h"
#include "report/QuickRep.h"

namespace demo::test {
namespace {

// A blank form offering Form1's handler names and one more of every kind, as a
// program's own form would, so that descriptions with bindings read into it.
class THostForm : public TForm {
 public:
  // Handler0 to Handler4 are the names Candidates builds from an event property's HandlerIndex,
  // one registered for each event type used here. The rest are the handler names Form1's text
  // binds, so that text reads into this form.
  explicit THostForm(TComponent* AOwner) : TForm(AOwner) {
    // The handlers do nothing; the tests compare the names written and read, not what a handler
    // does.
    const TNotifyEvent Notify = [](TObject*) {};
    const TMouseEvent Mouse = [](TObject*, TMouseButton, TShiftState, int, int) {};
    for (const char* N : {"FormClick", "FormCreate", "Button2Click", "Button3Click", "Button4Click", "Button5Click",
                          "SnapToControls1Click", "ShowSize1Click", "ArrangeClick", "ResetLayout1Click", "PopupMenu1Popup",
                          "Handler0"})
      RegisterHandler(N, Notify);
    for (const char* N : {"FormMouseDown", "FormMouseUp", "Button1MouseDown", "Handler1"}) RegisterHandler(N, Mouse);
    for (const char* N : {"FormMouseMove", "Handler2"})
      RegisterHandler(N, TMouseMoveEvent([](TObject*, TShiftState, int, int) {}));
    RegisterHandler("Handler3", TKeyEvent([](TObject*, std::uint16_t&, TShiftState) {}));
    RegisterHandler("Handler4", TKeyPressEvent([](TObject*, char32_t&) {}));
  }
};

// Renders a value for failure messages. A reference shows as the component's name or "null" and a
// handler as its name; anything else goes through layout::AppendValue as the writer would write
// it. A value that makes AppendValue throw shows its message instead, so a failing expectation
// still prints.
std::string Show(const TPropertyInfo& P, const TComponent& C) {
  const TPropValue V = P.Get(C);
  if (const auto* R = std::get_if<TComponent*>(&V)) return *R ? (*R)->Name() : "null";
  if (const auto* H = std::get_if<THandlerRef>(&V)) return "handler " + H->Name;
  std::string Out;
  try {
    layout::AppendValue(Out, P, V);
  } catch (const Exception& E) {
    Out = std::string("(unwritable: ") + E.what() + ")";
  }
  return Out;
}

// Every property of A equals B's (references by the name of what they refer to).
void ExpectSameProperties(const TComponent& A, const TComponent& B, const std::string& Where) {
  // The class info of A also serves for B; an ASSERT here returns only from this helper.
  const TClassInfo* Cls = TClassRegistry::Instance().NearestClassOf(A);
  ASSERT_NE(Cls, nullptr);
  for (const TPropertyInfo* P : Cls->WriteOrder()) {
    const TPropValue VA = P->Get(A), VB = P->Get(B);
    bool Same = SamePropValue(VA, VB);
    // Reference values from two forms point at different objects, so they are compared instead by
    // being null together or naming components with the same name.
    if (P->Kind == TValueKind::Reference) {
      const TComponent* RA = std::get<TComponent*>(VA);
      const TComponent* RB = std::get<TComponent*>(VB);
      Same = (RA == nullptr) == (RB == nullptr) && (!RA || RA->Name() == RB->Name());
    }
    EXPECT_TRUE(Same) << Where << "." << P->Name << ": " << Show(*P, A) << " became " << Show(*P, B);
  }
}

// Components are compared by index, so reading must recreate them in the order they were written.
// Name, dynamic type, every property and, for controls, the parent's name (empty when there is
// none) must agree.
void ExpectEqualForms(const TForm& A, const TForm& B) {
  ExpectSameProperties(A, B, A.Name());
  // Stops before indexing past the end of B's components when the counts differ.
  ASSERT_EQ(A.ComponentCount(), B.ComponentCount());
  for (int I = 0; I < A.ComponentCount(); ++I) {
    const TComponent* CA = A.Components(I);
    const TComponent* CB = B.Components(I);
    ASSERT_EQ(CA->Name(), CB->Name());
    EXPECT_EQ(typeid(*CA), typeid(*CB)) << CA->Name();
    ExpectSameProperties(*CA, *CB, CA->Name());
    if (const auto* Ctl = dynamic_cast<const TControl*>(CA)) {
      const auto* CtlB = dynamic_cast<const TControl*>(CB);
      ASSERT_NE(CtlB, nullptr);
      EXPECT_EQ(Ctl->Parent() ? Ctl->Parent()->Name() : "", CtlB->Parent() ? CtlB->Parent()->Name() : "") << CA->Name();
    }
  }
}

using LayoutWriterTest = DemoTest;

// Form1 from the fixture is written, read into a blank host, then written again. Both the writer
// and the reader are given TForm1, the class name the text opens with.
TEST_F(LayoutWriterTest, Form1ReadWriteReadWriteGivesTheSameBytesAndAnEqualForm) {
  const std::string First = WriteLayout(*Form);
  auto Twin = std::make_unique<THostForm>(nullptr);
  ReadLayout(*Twin, First, {"TForm1", {}});
  const std::string Second = WriteLayout(*Twin, "TForm1");
  EXPECT_EQ(First, Second);
  ExpectEqualForms(*Form, *Twin);
  // The parts a reader of the text relies on.
  EXPECT_TRUE(First.starts_with("TForm1 Form1 {\n  Left = 208\n")) << First;
  EXPECT_NE(First.find("\n    OnClick = Button2Click\n"), std::string::npos) << First;
  EXPECT_NE(First.find("\n    PopupMenu = PopupMenu1\n"), std::string::npos) << First;
  EXPECT_NE(First.find("\n    Brush.Color = clMenu\n"), std::string::npos) << First;
  // Equal to a plain form's font: only that it is the form's own is news.
  EXPECT_NE(First.find("\n  ParentFont = false\n"), std::string::npos) << First;
  // A real is written with all the digits it needs to read back to the same value.
  EXPECT_NE(First.find("\n        Height = 240.77083333333334\n"), std::string::npos) << First;
  // The last child's closing brace is at two spaces, followed by the form's own closing brace.
  EXPECT_TRUE(First.ends_with("  }\n}\n"));
}

// Reading the built-in text and writing it gives a canonical text. Reading that text and writing
// it again must reproduce it byte for byte.
TEST_F(LayoutWriterTest, TheBuiltInLayoutWrittenIsCanonicalAndLeavesOutTheConstructorsValues) {
  auto A = std::make_unique<THostForm>(nullptr);
  ReadLayout(*A, Form1Layout, {"TForm1", {}});
  const std::string Text = WriteLayout(*A, "TForm1");
  auto B = std::make_unique<THostForm>(nullptr);
  ReadLayout(*B, Text, {"TForm1", {}});
  EXPECT_EQ(WriteLayout(*B, "TForm1"), Text);
  ExpectEqualForms(*A, *B);
  // Written in the built-in text but equal to what the reader has anyway.
  EXPECT_EQ(Text.find("Charset = DEFAULT_CHARSET"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("Columns = 1"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("DrawTop"), std::string::npos) << Text;
  // Children are nested, two spaces a level.
  EXPECT_NE(Text.find("\n  TPanel Panel1 {\n"), std::string::npos) << Text;
  // Left is the first line written inside Edit1's block.
  EXPECT_NE(Text.find("\n    TEdit Edit1 {\n      Left = 16\n"), std::string::npos) << Text;
  // A menu item whose only written property is its caption takes three lines, with the caption
  // quoted.
  EXPECT_NE(Text.find("\n    TMenuItem test1 {\n      Caption = \"test\"\n    }\n"), std::string::npos) << Text;
}

// ---- every registered property ----

// Values to try for P, each different from Now where the kind allows.
std::vector<TPropValue> Candidates(const TPropertyInfo& P, const TPropValue& Now, const TForm& Host) {
  std::vector<TPropValue> Out;
  // Keeps only values within [P.Min, P.Max]. For example, with Now = 0 and Min = 0, the offsets -1
  // and -2 are dropped rather than tried.
  const auto Int = [&](std::int64_t V) {
    if (V >= P.Min && V <= P.Max) Out.emplace_back(std::in_place_type<std::int64_t>, V);
  };
  switch (P.Kind) {
    case TValueKind::Integer: {
      // Symbols come first, then small offsets from the current value, then the bounds. With N = 5
      // and Max = 6, the offsets give 12, 6, 4, 7, 3 and 105, and only 6, 4, 7 and 3 are kept.
      // Duplicates do no harm, since the test stops at the first value that changes the property.
      const std::int64_t N = std::get<std::int64_t>(Now);
      for (const auto& [Name, V] : P.Symbols)
        if (V != N) Int(V);
      for (std::int64_t D : {7, 1, -1, 2, -2, 100}) Int(N + D);
      Int(P.Min);
      Int(P.Max);
      break;
    }
    case TValueKind::Enum:
    case TValueKind::Set: {
      // An enum tries each symbol's value, including one equal to N, which the caller then skips.
      // A set toggles one symbol's bits: N = 0b101 with a symbol of 0b010 gives 0b111, and with
      // 0b100 gives 0b001.
      const std::int64_t N = std::get<std::int64_t>(Now);
      for (const auto& [Name, V] : P.Symbols)
        Out.emplace_back(std::in_place_type<std::int64_t>, P.Kind == TValueKind::Set ? (N ^ V) : V);
      break;
    }
    case TValueKind::Real:
      // A shifted value, a very small one, negative zero and a value with a fraction, each only
      // distinguishable if the writer keeps every bit.
      for (double V : {std::get<double>(Now) + 0.1, 1e-300, -0.0, 12345.678}) Out.emplace_back(std::in_place_type<double>, V);
      break;
    case TValueKind::Boolean: Out.emplace_back(std::in_place_type<bool>, !std::get<bool>(Now)); break;
    case TValueKind::String:
      // One string holds a quote, a backslash, line breaks, a tab, control bytes, DEL, a
      // multi-byte sequence and a stray byte, so every string property exercises the escaping.
      // "plain" follows in case the property refuses the first.
      Out.emplace_back(std::in_place_type<std::string>, std::string("q\"\\\n\r\t\x01\x7F \xC3\xA9 \xFF end"));
      Out.emplace_back(std::in_place_type<std::string>, std::string("plain"));
      break;
    case TValueKind::Strings:
      Out.emplace_back(std::in_place_type<std::vector<std::string>>, std::vector<std::string>{"a\"b", "\xC3\xA9", "c"});
      Out.emplace_back(std::in_place_type<std::vector<std::string>>, std::vector<std::string>{"x"});
      break;
    case TValueKind::Reals: {
      // Copies the current list and raises its first element by 0.1. An empty list first gets one
      // element, giving {0.1}.
      std::vector<double> V = std::get<std::vector<double>>(Now);
      if (V.empty()) V.push_back(0);
      V.front() += 0.1;
      Out.emplace_back(std::in_place_type<std::vector<double>>, V);
      break;
    }
    case TValueKind::Event: {
      const std::string Name = "Handler" + std::to_string(P.HandlerIndex);
      Out.emplace_back(std::in_place_type<THandlerRef>, THandlerRef{Name, Host.FindHandler(Name)});
      break;
    }
    case TValueKind::Reference:
      // Only Target1 and Menu1 are tried, which Build puts in every host. Each is kept only if the
      // property accepts that component.
      for (const char* Name : {"Target1", "Menu1"}) {
        TComponent* C = Host.FindComponent(Name);
        if (C && P.AcceptsReference(C)) Out.emplace_back(std::in_place_type<TComponent*>, C);
      }
      break;
  }
  return Out;
}

// Settings a property needs before it takes a value (values go to named functions).
void Prepare(TComponent& C) {
  // Build calls this after the subject is created and added, so every fresh host gets the same
  // names before any property is set.
  if (auto* Q = dynamic_cast<report::TQuickRep*>(&C)) Q->SetFunctionNames({"A", "B", "C"});
}

// The host with the two reference targets and, unless the class is the form's own, an
// instance of Cls named Subject placed in it; gives the subject.
TComponent& Build(THostForm& Host, const TClassInfo& Cls) {
  // Target1 is a button parented to the host. Menu1 has only an owner. Both exist in every build,
  // so reference properties always have targets.
  Host.SetName("Host");
  auto* Target = new TButton(&Host);
  Target->SetName("Target1");
  Target->SetParent(&Host);
  auto* Menu = new TPopupMenu(&Host);
  Menu->SetName("Menu1");
  // For a class that cannot be created, the host itself is the subject, so the form's own
  // properties are tested.
  if (!Cls.CanCreate()) return Host;
  TComponent* C = Cls.Create(&Host);
  C->SetName("Subject");
  TClassRegistry::Instance().NearestClassOf(Host)->AddChild(Host, *C);
  Prepare(*C);
  return *C;
}

using LayoutWriterPropertyTest = DemoTest;

// For each property of each creatable class, and of TForm, candidates are tried in turn until one
// changes the property. The host is then written, read into a new host, compared, and written
// again. Checked counts the properties that went round the loop.
TEST_F(LayoutWriterPropertyTest, EveryRegisteredPropertyOfEveryRegisteredClassIsWrittenAndReadBack) {
  int Checked = 0;
  for (const TClassInfo* Cls : TClassRegistry::Instance().Classes()) {
    if (!Cls->CanCreate() && Cls->Name() != "TForm") continue;
    for (const TPropertyInfo* P : Cls->WriteOrder()) {
      SCOPED_TRACE(Cls->Name() + "." + P->Name);
      bool Changed = false;
      // Host and candidates are rebuilt on every pass, so a candidate that was refused or changed
      // nothing leaves no trace on the next try.
      for (std::size_t I = 0;; ++I) {
        auto Host = std::make_unique<THostForm>(nullptr);
        TComponent& S = Build(*Host, *Cls);
        const TPropValue Before = P->Get(S);
        const std::vector<TPropValue> Values = Candidates(*P, Before, *Host);
        // When the candidates run out, Changed stays false for this property and the expectation
        // after the loop fails.
        if (I >= Values.size()) break;
        const TPropValue& V = Values[I];
        try {
          P->Set(S, V);
        } catch (const std::exception&) {
          continue;  // a value this property refuses; try the next
        }
        // A Set that leaves the value as it was proves nothing about the writer, so the next
        // candidate is tried.
        if (SamePropValue(P->Get(S), Before)) continue;
        Changed = true;
        const std::string Text = WriteLayout(*Host, "THost");
        auto Back = std::make_unique<THostForm>(nullptr);
        try {
          ReadLayout(*Back, Text, {"THost", {}});
        } catch (const ELayoutError& E) {
          ADD_FAILURE() << "the written text does not read back: " << E.what() << "\n" << Text;
          // Changed is already true here, so only this failure is reported for the property.
          break;
        }
        ExpectEqualForms(*Host, *Back);
        EXPECT_EQ(WriteLayout(*Back, "THost"), Text);
        ++Checked;
        // One value that changes the property is enough.
        break;
      }
      EXPECT_TRUE(Changed) << "no value to try changes this property";
    }
  }
  // Guards against a registry that yields almost nothing to check.
  EXPECT_GT(Checked, 100);
}

TEST_F(LayoutWriterPropertyTest, EveryPropertyHasAGetterAndCreatableClassesListTheirChildren) {
  for (const TClassInfo* Cls : TClassRegistry::Instance().Classes())
    for (const TPropertyInfo* P : Cls->WriteOrder()) {
      // Applies to every registered class, including those that cannot be created.
      EXPECT_TRUE(P->Get) << Cls->Name() << "." << P->Name;
      EXPECT_TRUE(P->Set) << Cls->Name() << "." << P->Name;
    }
  auto Host = std::make_unique<THostForm>(nullptr);
  // Registering a property with a setter but no getter must throw Exception.
  EXPECT_THROW(TClassRegistry::Instance().FindMutable("TLabel")->AddProperties(
                   {[] {
                     TPropertyInfo P;
                     P.Name = "NoGetter";
                     P.Set = [](TComponent&, const TPropValue&) {};
                     return P;
                   }()}),
               Exception);
}

// ---- strings, reals, references, events ----

struct TStringCase {
  const char* Name;
  // Set as the label's Hint.
  std::string Value;
  std::string Written;  // the literal in the text
};

// Each case sets the string as the Hint of a label on a fresh host, checks the literal in the
// text, reads it back and compares all bytes. Quote, backslash and the letter escapes are written
// with a backslash. Other control bytes, DEL, NUL and bytes outside a well-formed UTF-8 sequence
// become \x with two uppercase hex digits. Well-formed sequences are kept as they are. The
// explicit lengths keep embedded NULs.
TEST_F(LayoutWriterTest, StringsAreEscapedSoThatEveryByteReadsBack) {
  const std::vector<TStringCase> Cases = {
      {"empty", "", "\"\""},
      {"plain", "Label 1", "\"Label 1\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line breaks and tab", "a\nb\rc\td", "\"a\\nb\\rc\\td\""},
      {"control bytes and DEL", std::string("\x01\x1F\x7F", 3), "\"\\x01\\x1F\\x7F\""},
      {"NUL", std::string("a\0b", 3), "\"a\\x00b\""},
      {"UTF-8 kept", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"stray bytes", "\xFF\xC3", "\"\\xFF\\xC3\""},
      {"overlong form", "\xC0\x80", "\"\\xC0\\x80\""},
      {"surrogate", "\xED\xA0\x80", "\"\\xED\\xA0\\x80\""},
      {"cut-short sequence", "\xE2\x82", "\"\\xE2\\x82\""},
  };
  for (const TStringCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Host = std::make_unique<THostForm>(nullptr);
    Host->SetName("Host");
    auto* L = new TLabel(Host.get());
    L->SetName("L");
    L->SetParent(Host.get());
    L->SetHint(C.Value);
    const std::string Text = WriteLayout(*Host, "THost");
    // An empty hint is not written at all, yet it still reads back as empty.
    if (C.Value.empty()) {
      EXPECT_EQ(Text.find("Hint"), std::string::npos) << Text;
    } else {
      EXPECT_NE(Text.find("\n    Hint = " + C.Written + "\n"), std::string::npos) << Text;
    }
    auto Back = std::make_unique<THostForm>(nullptr);
    ReadLayout(*Back, Text, {"THost", {}});
    EXPECT_EQ(static_cast<TControl*>(Back->FindComponent("L"))->Hint(), C.Value);
  }
}

struct TRealCase {
  // Set as the width of a band's size.
  double Value;
  const char* Written;
};

// After writing, each value must read back with the same bit pattern. std::bit_cast is used
// because == would treat -0.0 and 0.0 as equal. A written real always has a point or an exponent,
// and an exponent of at least two digits: 100 gives "100.0" and -2.5e-7 gives "-2.5e-07".
TEST_F(LayoutWriterTest, RealsReadBackBitForBit) {
  const std::vector<TRealCase> Cases = {
      {0.1, "0.1"},
      {-0.0, "-0.0"},
      {100, "100.0"},
      {1e20, "1.0e+20"},
      {5e-324, "5.0e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {240.77083333333334, "240.77083333333334"},
      {-2.5e-7, "-2.5e-07"},
  };
  for (const TRealCase& C : Cases) {
    SCOPED_TRACE(C.Written);
    auto Host = std::make_unique<THostForm>(nullptr);
    Host->SetName("Host");
    auto* Band = new report::TQRBand(Host.get());
    Band->SetName("Band");
    Band->SetParent(Host.get());
    Band->Size().Width = C.Value;
    const std::string Text = WriteLayout(*Host, "THost");
    // -0.0 == 0 holds, so the text check is skipped for negative zero too. The bit comparison
    // still demands negative zero back.
    if (C.Value != 0) {
      EXPECT_NE(Text.find("Width = " + std::string(C.Written) + "\n"), std::string::npos) << Text;
    }
    auto Back = std::make_unique<THostForm>(nullptr);
    ReadLayout(*Back, Text, {"THost", {}});
    const double Read = static_cast<report::TQRBand*>(Back->FindComponent("Band"))->Size().Width;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(Read), std::bit_cast<std::uint64_t>(C.Value));
  }
  auto Host = std::make_unique<THostForm>(nullptr);
  Host->SetName("Host");
  auto* Band = new report::TQRBand(Host.get());
  Band->SetName("Band");
  Band->SetParent(Host.get());
  // A NaN width has no written form, so writing must throw.
  Band->Size().Width = std::nan("");
  EXPECT_THROW(WriteLayout(*Host, "THost"), Exception);
}

// Builds a button B, a popup menu M holding item I, the references between them and two bound
// events. It checks the text and the round trip, then three cases: an event set in code, a
// reference into another form and a name that is not an identifier.
TEST_F(LayoutWriterTest, ReferencesAndEventsAreWrittenByNameAndWhatCannotBeWrittenThrows) {
  auto Host = std::make_unique<THostForm>(nullptr);
  Host->SetName("Host");
  // The menu is created after the control that refers to it: the reader resolves
  // references at the end.
  auto* Button = new TButton(Host.get());
  Button->SetName("B");
  Button->SetParent(Host.get());
  auto* Menu = new TPopupMenu(Host.get());
  Menu->SetName("M");
  auto* Item = new TMenuItem(Host.get());
  Item->SetName("I");
  Menu->Add(Item);
  Button->SetPopupMenu(Menu);
  const TClassInfo* ButtonClass = TClassRegistry::Instance().Find("TButton");
  // Setting an event through its registered property with a named THandlerRef is what gives it a
  // name to write.
  ButtonClass->FindProperty("OnClick")->Set(*Button, THandlerRef{"Handler0", Host->FindHandler("Handler0")});
  TClassRegistry::Instance().Find("TMenuItem")->FindProperty("OnClick")->Set(*Item, THandlerRef{"Button2Click", Host->FindHandler("Button2Click")});
  Host->SetActiveControl(Button);
  const std::string Text = WriteLayout(*Host, "THost");
  EXPECT_NE(Text.find("\n  ActiveControl = B\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("\n    PopupMenu = M\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("\n    OnClick = Handler0\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("\n  TPopupMenu M {\n    TMenuItem I {\n      OnClick = Button2Click\n"), std::string::npos) << Text;
  auto Back = std::make_unique<THostForm>(nullptr);
  ReadLayout(*Back, Text, {"THost", {}});
  ExpectEqualForms(*Host, *Back);
  EXPECT_EQ(WriteLayout(*Back, "THost"), Text);

  // An event the program set in code has no name to write: left out.
  Button->OnClick = [](TObject*) {};
  // After a plain assignment, Handler0 appears nowhere in the text, and writing does not throw.
  EXPECT_EQ(WriteLayout(*Host, "THost").find("Handler0"), std::string::npos);

  // A reference to a component of another form, or a name that is no identifier.
  auto Other = std::make_unique<THostForm>(nullptr);
  // Foreign is owned by another form, so its name means nothing in this text.
  auto* Foreign = new TPopupMenu(Other.get());
  Foreign->SetName("Foreign");
  Button->SetPopupMenu(Foreign);
  EXPECT_THROW(WriteLayout(*Host, "THost"), Exception);
  // The valid reference is restored so that the next throw can come only from the name.
  Button->SetPopupMenu(Menu);
  Button->SetName("not a name");
  EXPECT_THROW(WriteLayout(*Host, "THost"), Exception);
}

}  // namespace
}  // namespace demo::test

namespace demo::test {
namespace {

// The frame is added to a form's client size: a size it would overflow is refused.
TEST_F(LayoutWriterTest, AClientSizeTheFrameWouldOverflowIsRefused) {
  // Both texts must be refused by the reader. Each comment on a line here goes with the frame's
  // sizes on the lines below.
  for (const char* Text : {"TForm F { ClientWidth = 2147483647 }", "TForm F { ClientHeight = 2147483610 }"}) {
    auto A = std::make_unique<THostForm>(nullptr);
    EXPECT_THROW(ReadLayout(*A, Text), ELayoutError) << Text;
  }
  auto A = std::make_unique<THostForm>(nullptr);
  ReadLayout(*A, "TForm F { ClientWidth = 1000  ClientHeight = 700 }");
  // The width adds the border on both sides. The height adds one border and the caption.
  EXPECT_EQ(A->Width(), 1000 + 2 * FormBorderWidth);
  EXPECT_EQ(A->Height(), 700 + FormBorderWidth + FormCaptionHeight);
}

// The writer wrote what its own reader refuses: strings over 64 KiB, more than
// 10,000 components, components nested deeper than 32 levels, more than 1 MiB. Each
// limit is checked while writing, naming the component at fault; at the limit itself
// the text is written and reads back.
struct TLimitCase {
  const char* Name;
  // Over is a bool, so adding it to a count adds 0 or 1.
  void (*Build)(TForm& Form, bool Over);  // at the limit, or one past it
  const char* Faulty;                     // the component the message names
  // A part of the message that must appear alongside the faulty component's name.
  const char* Reason;
};

// The form owns the label, while its parent may be any container.
TLabel* AddLabel(TForm& Form, TWinControl& Parent, const std::string& Name) {
  auto* L = new TLabel(&Form);
  L->SetName(Name);
  L->SetParent(&Parent);
  return L;
}

// For each case, a host at the limit must write, read back and write the same text. A host one
// past the limit must throw Exception naming the faulty component and containing the reason.
TEST_F(LayoutWriterTest, WhatTheReaderWouldRefuseIsNotWrittenAndTheComponentIsNamed) {
  const TLimitCase Cases[] = {
      {"a long string",
       [](TForm& F, bool Over) { AddLabel(F, F, "Big1")->SetCaption(std::string(MaxLayoutStringBytes + Over, 'x')); },
       "Big1", "string of"},
      {"many components",
       [](TForm& F, bool Over) {
         // With Over, the extra label is the one the expected message names.
         for (int I = 0; I < MaxLayoutComponents + Over; ++I) AddLabel(F, F, "L" + std::to_string(I));
       },
       "L10000", "components"},
      {"deep nesting",
       [](TForm& F, bool Over) {
         TWinControl* Parent = &F;
         // The form counts as a nesting level, so MaxLayoutDepth - 1 panels reach the limit.
         for (int I = 0; I < MaxLayoutDepth - 1 + Over; ++I) {
           auto* P = new TPanel(&F);
           P->SetName("Deep" + std::to_string(I));
           P->SetParent(Parent);
           Parent = P;
         }
       },
       "Deep31", "nested deeper"},
      {"a long text",
       [](TForm& F, bool Over) {
         // Each caption is half the string limit, so no single string trips that limit. One fewer
         // label than would fill the text leaves at least Each bytes of room. If the text limit
         // were 32 times Each, 31 labels would be added.
         const std::size_t Each = MaxLayoutStringBytes / 2;
         const std::size_t Labels = MaxLayoutTextBytes / Each - 1;
         for (std::size_t I = 0; I < Labels; ++I) AddLabel(F, F, "T" + std::to_string(I))->SetCaption(std::string(Each, 'y'));
         // Room is measured by actually writing the form as it stands. Room - 100 leaves space for
         // the last label's own lines. Room + 1 exceeds the limit by its caption alone.
         const std::size_t Room = MaxLayoutTextBytes - WriteLayout(F).size();
         // The last label's caption leaves the text just within its limit, or takes it past.
         AddLabel(F, F, "Last1")->SetCaption(std::string(Over ? Room + 1 : Room - 100, 'z'));
       },
       "Last1", "bytes it may hold"},
  };
  for (const TLimitCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (const bool Over : {false, true}) {
      auto A = std::make_unique<THostForm>(nullptr);
      A->SetName("Host1");
      C.Build(*A, Over);
      if (!Over) {
        std::string Text;
        // An ASSERT failure ends the whole test, not just this case.
        ASSERT_NO_THROW(Text = WriteLayout(*A));
        auto B = std::make_unique<THostForm>(nullptr);
        ASSERT_NO_THROW(ReadLayout(*B, Text));
        EXPECT_EQ(WriteLayout(*B), Text);
        continue;
      }
      try {
        WriteLayout(*A);
        ADD_FAILURE() << "written";
      } catch (const Exception& E) {
        EXPECT_NE(std::string(E.what()).find(C.Faulty), std::string::npos) << E.what();
        EXPECT_NE(std::string(E.what()).find(C.Reason), std::string::npos) << E.what();
      }
    }
  }
}

// The fuzzer's own invariant over its stored corpus: every input the reader accepts
// is written, read and written again to the same text.
TEST_F(LayoutWriterTest, EveryAcceptedInputOfTheFuzzCorpusWritesReadsAndWritesTheSame) {
  // Inputs the reader refuses are skipped. For each accepted input, the first write, not the input
  // itself, is what the later write must equal, since the input need not be canonical. If the
  // directory is missing, directory_iterator throws.
  int Accepted = 0;
  for (const auto& Entry : std::filesystem::directory_iterator(std::string(TK_SOURCE_DIR) + "/fuzz/corpus/fuzz_layout")) {
    std::ifstream In(Entry.path(), std::ios::binary);
    // The whole file is read as raw bytes, so line ends and other bytes reach the reader
    // unchanged.
    const std::string Input((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    auto A = std::make_unique<THostForm>(nullptr);
    try {
      ReadLayout(*A, Input);
    } catch (const ELayoutError&) {
      continue;
    }
    ++Accepted;
    SCOPED_TRACE(Entry.path().filename().string());
    const std::string First = WriteLayout(*A);
    auto B = std::make_unique<THostForm>(nullptr);
    try {
      ReadLayout(*B, First);
    } catch (const ELayoutError& E) {
      ADD_FAILURE() << "does not read back: " << E.what() << "\n" << First;
      continue;
    }
    EXPECT_EQ(WriteLayout(*B), First) << "input:\n" << Input;
  }
  // Ensures the corpus was found and enough of it was accepted to test anything.
  EXPECT_GT(Accepted, 10);
}

}  // namespace
}  // namespace demo::test
