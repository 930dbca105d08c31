// A form that previews keys sees them before its focused control; a key its handler
// zeroes goes no further. Off by default; a form's description may switch it on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "toolkit/layout/LayoutReader.h"
#include "toolkit/window/Forms.h"
#include "toolkit/controls/StdCtrls.h"
#include "TestScreen.h"

namespace tk::test {
namespace {

// Fixture with one memo on a form. The form's three handlers log what they hear and zero the key
// held in Swallowed (and the character 'x'), so each test can tell from Log how far a key got. The
// memo's handlers only log.
class KeyPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Bounds are set before the memo is added, so the memo's rectangle at 10,10 lies inside the
    // form's client area.
    Form = &Screen.CreateForm<TForm>();
    Form->SetBounds(0, 0, 416, 339);
    // The memo is built with the form as owner and then given the form as parent, so it is shown
    // on the form.
    Memo = new TMemo(Form);
    Memo->SetParent(Form);
    Memo->SetBounds(10, 10, 200, 100);
    Form->OnKeyDown = [this](TObject*, std::uint16_t& Key, TShiftState) {
      Log.push_back("form down " + std::to_string(Key));
      // Zeroing Key marks it as used up by the form; with preview on, the focused memo must then
      // never receive it.
      if (Key == Swallowed) Key = 0;
    };
    Form->OnKeyUp = [this](TObject*, std::uint16_t& Key, TShiftState) {
      Log.push_back("form up " + std::to_string(Key));
      if (Key == Swallowed) Key = 0;
    };
    Form->OnKeyPress = [this](TObject*, char32_t& Ch) {
      // The cast keeps only the low byte of the character, which is enough for the plain ASCII
      // letters these tests type.
      Log.push_back(std::string("form char ") + static_cast<char>(Ch));
      if (Ch == 'x') Ch = 0;
    };
    Memo->OnKeyDown = [this](TObject*, std::uint16_t& Key, TShiftState) {
      Log.push_back("memo down " + std::to_string(Key));
    };
    Memo->OnKeyUp = [this](TObject*, std::uint16_t& Key, TShiftState) {
      Log.push_back("memo up " + std::to_string(Key));
    };
    // Lets pending work settle before each test begins, so no event queued during setup lands
    // inside a test's log.
    Screen.Process();
  }
  TTestScreen Screen;
  TForm* Form = nullptr;
  TMemo* Memo = nullptr;
  // 'Q' is key code 81 and 'A' is 65; those numbers appear in every expected log.
  std::uint16_t Swallowed = 'Q';
  std::vector<std::string> Log;
};

TEST_F(KeyPreviewTest, OffByDefaultTheFocusedControlAloneHearsTheKey) {
  EXPECT_FALSE(Form->KeyPreview());
  Memo->SetFocus();
  Screen.Key('Q');
  // No "form" entry appears at all, so the form's handlers are not called when preview is off.
  EXPECT_EQ(Log, (std::vector<std::string>{"memo down 81", "memo up 81"}));
}

TEST_F(KeyPreviewTest, TheFormHearsFirstAndAZeroedKeyStopsThere) {
  Form->SetKeyPreview(true);
  Memo->SetFocus();
  Screen.Key('A');
  Screen.Key('Q');
  // For 'A' the form hears each half first and lets it through to the memo. For 'Q' the form
  // zeroes both halves, so the memo never logs 81.
  EXPECT_EQ(Log, (std::vector<std::string>{"form down 65", "memo down 65", "form up 65", "memo up 65", "form down 81",
                                           "form up 81"}));
}

TEST_F(KeyPreviewTest, CharactersArePreviewedToo) {
  Form->SetKeyPreview(true);
  Memo->SetFocus();
  Memo->SetText("");
  Screen.Type("axb");
  // The form zeroes 'x' in its OnKeyPress, so only 'a' and 'b' reach the memo's text.
  EXPECT_EQ(Memo->Text(), "ab");
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "form char x"), 1);
}

TEST_F(KeyPreviewTest, AFormWithoutAFocusedControlHearsEachKeyOnce) {
  Form->SetKeyPreview(true);
  Screen.Key('A');
  // Nothing is focused, so the form is itself the target; preview must not deliver each key to it
  // a second time.
  EXPECT_EQ(Log, (std::vector<std::string>{"form down 65", "form up 65"}));
}

// The property as a program's description writes it: the form read from it previews
// keys or not, and a key its handler zeroes never reaches the focused memo.
struct TPreviewCase {
  const char* Written;
  std::vector<std::string> Heard;  // after 'Q', which the form zeroes when it hears it
};

class KeyPreviewLayoutTest : public ::testing::TestWithParam<TPreviewCase> {};

TEST_P(KeyPreviewLayoutTest, TheDescriptionDecidesWhoHearsTheKeyFirst) {
  TTestScreen Screen;
  auto& Form = Screen.CreateForm<TForm>();
  // Written becomes a property line in the form's block ahead of the memo, e.g. "TForm Form1 {\n
  // KeyPreview = true\n  TMemo Memo1 { ... }\n}\n".
  ReadLayout(Form, std::string("TForm Form1 {\n  ") + GetParam().Written +
                       "\n  TMemo Memo1 { Left = 10  Top = 10  Width = 200  Height = 100 }\n}\n");
  auto* Memo = dynamic_cast<TMemo*>(Form.FindComponent("Memo1"));
  ASSERT_NE(Memo, nullptr);
  std::vector<std::string> Log;
  Form.OnKeyDown = [&](TObject*, std::uint16_t& Key, TShiftState) {
    Log.push_back("form down " + std::to_string(Key));
    // These handlers zero every key, so whenever the form previews, the memo hears nothing at all.
    Key = 0;
  };
  Form.OnKeyUp = [&](TObject*, std::uint16_t& Key, TShiftState) {
    Log.push_back("form up " + std::to_string(Key));
    Key = 0;
  };
  Memo->OnKeyDown = [&](TObject*, std::uint16_t& Key, TShiftState) { Log.push_back("memo down " + std::to_string(Key)); };
  Memo->OnKeyUp = [&](TObject*, std::uint16_t& Key, TShiftState) { Log.push_back("memo up " + std::to_string(Key)); };
  Memo->SetFocus();
  Screen.Key('Q');
  EXPECT_EQ(Log, GetParam().Heard);
}

// The third case shows that a later assignment of the same property wins. The fourth leaves
// KeyPreview out, so the default (off) applies.
INSTANTIATE_TEST_SUITE_P(
    Written, KeyPreviewLayoutTest,
    ::testing::Values(TPreviewCase{"KeyPreview = true", {"form down 81", "form up 81"}},
                      TPreviewCase{"KeyPreview = false", {"memo down 81", "memo up 81"}},
                      TPreviewCase{"KeyPreview = true  KeyPreview = false", {"memo down 81", "memo up 81"}},
                      TPreviewCase{"Caption = \"left out\"", {"memo down 81", "memo up 81"}}));

}  // namespace
}  // namespace tk::test
