// Keeping the demo form's arrangement: the saved file applied at start, a file that
// cannot be applied set aside with one line that says why, the command line that
// starts afresh, a save that fails at the end shown and the old file kept, and the
// menu's "Reset layout" undone as one step.
//
// Sections: the command line, the file at start, the end.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DemoFixture.h"
#include "HandleBounds.h"
#include "demo/KeepArrangement.h"
#include "handles/handle/HandleHistory.h"
#include "toolkit/core/TextFile.h"
#include "toolkit/layout/Arrangement.h"
#include "toolkit/layout/KeptArrangement.h"
#include "toolkit/window/MessageBox.h"

namespace demo::test {
namespace {

namespace fs = std::filesystem;
using handles::BoundsOf;
using handles::TControlBounds;

constexpr int MenuFrame = 3;  // border and inset above the first row

// A folder of the test's own, gone afterwards.
struct TTempDir {
  TTempDir() {
    std::string Pattern = (fs::temp_directory_path() / "keep-XXXXXX").string();
    if (!mkdtemp(Pattern.data())) throw std::runtime_error("mkdtemp failed");
    Path = Pattern;
  }
  ~TTempDir() {
    std::error_code Ignored;
    fs::permissions(Path, fs::perms::owner_all, Ignored);
    fs::remove_all(Path, Ignored);
  }
  fs::path Path;
};

std::string ReadAll(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}
void WriteAll(const fs::path& P, const std::string& Text) { std::ofstream(P, std::ios::binary) << Text; }

class KeepTest : public DemoTest {
 protected:
  std::vector<TControl*> ChildrenOf(const TWinControl* P) const {
    std::vector<TControl*> Out;
    for (int I = 0; I < P->ControlCount(); ++I) Out.push_back(P->Controls(I));
    return Out;
  }
  // Every control's bounds but the handle's, and the form's stacking order without it.
  struct TState {
    std::vector<TControlBounds> Bounds;
    std::vector<TControl*> Order;
    friend bool operator==(const TState&, const TState&) = default;
  };
  TState State() const {
    TState S;
    for (int I = 0; I < Form->ComponentCount(); ++I)
      if (const auto* C = dynamic_cast<const TControl*>(Form->Components(I)); C && C != Form->StretchHandle1)
        S.Bounds.push_back(BoundsOf(*C));
    for (TControl* C : ChildrenOf(Form))
      if (C != Form->StretchHandle1) S.Order.push_back(C);
    return S;
  }
  // The handle's menu opened over the selection with the right button, and its last
  // row chosen with the left.
  void ChooseResetLayout(const TControl* Over) {
    ClickOn(Over, 6, 6, TMouseButton::mbRight);
    ASSERT_TRUE(Form->PopupMenu1->IsOpen());
    const TRect Menu = WindowSystem().TopOverlay()->Bounds();
    const int Count = Form->PopupMenu1->Count();
    const int H = (Menu.Height() - 2 * MenuFrame) / Count;
    Screen.Click(Menu.Left + Menu.Width() / 2, Menu.Top + MenuFrame + (Count - 1) * H + H / 2);
    EXPECT_FALSE(WindowSystem().HasOverlay());
  }
  // Label1 moved (by the grid's steps) and brought to the front of the controls.
  void MoveLabelAndRaiseIt() {
    ClickOn(Form->Label1);
    DragControl(Form->Label1, 40, 30);
    ASSERT_NE(BoundsOf(*Form->Label1), (TControlBounds{8, 128, 44, 16}));
    Form->Button2->Click();
    ASSERT_EQ(Selection(), (std::vector<TControl*>{Form->Label1}));
  }
};

TEST_F(KeepTest, ResetLayoutIsTheMenusLastItem) {
  ASSERT_FALSE(Form->PopupMenu1->Items().empty());
  EXPECT_EQ(Form->PopupMenu1->Items().back(), Form->ResetLayout1);
  EXPECT_EQ(Form->ResetLayout1->Caption(), "Reset layout");
}

TEST_F(KeepTest, ResetLayoutPutsTheBuiltInArrangementBackAsOneStepThatUndoes) {
  const TState BuiltIn = State();
  MoveLabelAndRaiseIt();
  ClickOn(Form->Shape1);
  const TControlBounds Framed = BoundsOf(*Form->StretchHandle1);
  DragControl(Form->Shape1, 20, 10);
  const TState Edited = State();
  ASSERT_NE(Edited.Order, BuiltIn.Order);
  const std::size_t Steps = Form->History()->UndoCount();

  ChooseResetLayout(Form->Shape1);
  EXPECT_EQ(State(), BuiltIn);
  EXPECT_EQ(Form->History()->UndoCount(), Steps + 1);
  // The handle frames the selection where it is now, in front of every control.
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Form->Shape1}));
  EXPECT_EQ(BoundsOf(*Form->StretchHandle1), Framed);
  EXPECT_EQ(ChildrenOf(Form).back(), Form->StretchHandle1);

  Screen.Chord(ssCtrl, 'Z');
  EXPECT_EQ(State(), Edited);
  EXPECT_EQ(Selection(), (std::vector<TControl*>{Form->Shape1}));
  Screen.Chord(ssCtrl, 'Y');
  EXPECT_EQ(State(), BuiltIn);
  Screen.Chord(ssCtrl, 'Z');
  for (int I = 0; I < 3; ++I) Screen.Chord(ssCtrl, 'Z');  // the drag, the restack, the move
  EXPECT_EQ(State(), BuiltIn);
}

TEST_F(KeepTest, ResetLayoutDoesNothingWhileTheSelectionIsLocked) {
  MoveLabelAndRaiseIt();
  Form->Button4->Click();
  ASSERT_TRUE(Locked());
  const TState Edited = State();
  const std::size_t Steps = Form->History()->UndoCount();
  EXPECT_FALSE(Form->ResetLayout());
  EXPECT_EQ(State(), Edited);
  EXPECT_EQ(Form->History()->UndoCount(), Steps);
}

TEST_F(KeepTest, ResetOfTheBuiltInArrangementIsNoStep) {
  const std::size_t Steps = Form->History()->UndoCount();
  EXPECT_FALSE(Form->ResetLayout());
  EXPECT_EQ(Form->History()->UndoCount(), Steps);
}

// A control destroyed between the snapshot and the change is left out of the step;
// the step still plays back what remains.
TEST_F(KeepTest, ARecordedChangeLeavesOutAControlDestroyedMeanwhile) {
  auto* Extra = new TLabel(Form);
  Extra->SetParent(Form);
  Extra->SetBounds(300, 10, 20, 20);
  const auto Before = handles::THandleHistory::Snapshot(*Form);
  Extra->SetBounds(310, 10, 20, 20);
  Form->Label1->SetBounds(100, 100, 44, 16);
  delete Extra;
  ASSERT_TRUE(Form->History()->RecordChange(Before));
  ASSERT_TRUE(Form->History()->Undo());
  EXPECT_EQ(BoundsOf(*Form->Label1), (TControlBounds{8, 128, 44, 16}));
  ASSERT_TRUE(Form->History()->Redo());
  EXPECT_EQ(BoundsOf(*Form->Label1), (TControlBounds{100, 100, 44, 16}));
}

// A control destroyed after the reset is left out when the step is undone and redone;
// the others still go back and forth. A thousand resets keep no more steps than allowed.
TEST_F(KeepTest, ResetStepsSurviveADestroyedControlAndStayBounded) {
  MoveLabelAndRaiseIt();
  ClickOn(Form->Shape1);
  DragControl(Form->Shape1, 24, 16);
  const TControlBounds LabelMoved = BoundsOf(*Form->Label1);
  ASSERT_TRUE(Form->ResetLayout());
  delete Form->Shape1;
  ASSERT_TRUE(Form->History()->Undo());
  EXPECT_EQ(BoundsOf(*Form->Label1), LabelMoved);
  ASSERT_TRUE(Form->History()->Redo());
  EXPECT_EQ(BoundsOf(*Form->Label1), (TControlBounds{8, 128, 44, 16}));

  Form->History()->SetMaxSteps(50);
  for (int I = 0; I < 1000; ++I) {
    Form->Label1->SetBounds(8 + I % 7, 128, 44, 16);
    Form->ResetLayout();
  }
  EXPECT_EQ(Form->History()->UndoCount(), 50u);
  EXPECT_TRUE(Form->History()->Undo());
  EXPECT_EQ(BoundsOf(*Form->Label1), (TControlBounds{8 + 999 % 7, 128, 44, 16}));
}

// ---------------------------------------------------------------- the command line

struct TOptionCase {
  std::vector<std::string_view> Args;
  bool Accepted;
  bool Reset, Help, Version;
  const char* Named;  // in the message when refused
};

TEST(StartOptions, KnownOptionsAndUnknownOnes) {
  const TOptionCase Cases[] = {
      {{}, true, false, false, false, ""},
      {{"--reset-layout"}, true, true, false, false, ""},
      {{"--reset-layout", "--reset-layout"}, true, true, false, false, ""},
      {{"--help"}, true, false, true, false, ""},
      {{"-h"}, true, false, true, false, ""},
      {{"--version"}, true, false, false, true, ""},
      {{"--reset"}, false, false, false, false, "'--reset'"},
      {{"--reset-layout", "-x"}, false, false, false, false, "'-x'"},
      {{"Form1.layout"}, false, false, false, false, "'Form1.layout'"},
      {{""}, false, false, false, false, "''"},
  };
  for (const TOptionCase& C : Cases) {
    std::string Error;
    const auto Options = ParseStartOptions(C.Args, Error);
    ASSERT_EQ(Options.has_value(), C.Accepted) << Error;
    if (C.Accepted) {
      EXPECT_EQ(Options->ResetLayout, C.Reset);
      EXPECT_EQ(Options->Help, C.Help);
      EXPECT_EQ(Options->Version, C.Version);
      continue;
    }
    EXPECT_NE(Error.find(C.Named), std::string::npos) << Error;
    for (const char* Option : {"--reset-layout", "--help", "--version"}) EXPECT_NE(Error.find(Option), std::string::npos) << Error;
    EXPECT_EQ(Error.find('\n'), std::string::npos) << Error;
  }
  // The usage names every option the parser takes.
  for (const char* Option : {"--reset-layout", "--scale", "--help", "--version", "Usage: Project1"})
    EXPECT_NE(std::string(StartOptionsHelp).find(Option), std::string::npos) << Option;
}

// --scale takes a number from 1 to 4, as the next argument or after '='; anything else
// is refused with a line that names what was given.
TEST(StartOptions, ScaleIsANumberFromOneToFour) {
  const struct {
    std::vector<std::string_view> Args;
    double Scale;  // 0: refused
  } Cases[] = {
      {{"--scale", "2"}, 2},          {{"--scale=1.5"}, 1.5},     {{"--scale", "4"}, 4},
      {{"--scale=1"}, 1},             {{"--reset-layout", "--scale=3"}, 3},
      {{"--scale"}, 0},               {{"--scale="}, 0},          {{"--scale", "0.5"}, 0},
      {{"--scale", "5"}, 0},          {{"--scale=2x"}, 0},        {{"--scale", "nan"}, 0},
      {{"--scale", "inf"}, 0},        {{"--scale", "-2"}, 0},     {{"--scale", " 2"}, 0},
  };
  for (const auto& C : Cases) {
    std::string Error;
    const auto Options = ParseStartOptions(C.Args, Error);
    SCOPED_TRACE(testing::Message() << C.Args.back());
    ASSERT_EQ(Options.has_value(), C.Scale != 0) << Error;
    if (Options) {
      EXPECT_EQ(Options->Scale, C.Scale);
    } else {
      EXPECT_NE(Error.find("--scale"), std::string::npos) << Error;
      EXPECT_EQ(Error.find('\n'), std::string::npos) << Error;
    }
  }
  // Without the option the program asks TK_SCALE and the desktop.
  std::string Error;
  EXPECT_EQ(ParseStartOptions({}, Error)->Scale, 0);
}

// ---------------------------------------------------------------- the file at start

// The kept file of Form1 as the program keeps it, its lines collected.
struct TKept {
  explicit TKept(TForm1& Form, const fs::path& File) : Kept(Form, File.string()) {
    Kept.OnMessage = [this](const std::string& Line) { Lines.push_back(Line); };
  }
  tk::TKeptArrangement Kept;
  std::vector<std::string> Lines;
};

TEST_F(KeepTest, AtStartTheSavedFileIsApplied) {
  TTempDir Dir;
  const fs::path File = Dir.Path / "runtime-layout" / "Form1.layout";
  MoveLabelAndRaiseIt();
  Form->StretchHandle1->SetSnapToControls(true);
  TKept K(*Form, File);
  ASSERT_TRUE(K.Kept.Save());
  const std::string Saved = ReadAll(File);
  const TState Edited = State();
  Form->ResetLayout();
  Form->StretchHandle1->SetSnapToControls(false);
  Form->SnapToControls1->SetChecked(false);
  ASSERT_NE(State(), Edited);
  TKept Next(*Form, File);
  EXPECT_TRUE(Next.Kept.Restore());
  Form->ArrangementApplied();
  EXPECT_EQ(State(), Edited);
  EXPECT_TRUE(Form->StretchHandle1->SnapToControls());
  EXPECT_TRUE(Form->SnapToControls1->Checked());
  EXPECT_EQ(ReadAll(File), Saved);
  EXPECT_FALSE(fs::exists(File.string() + ".bad"));
  EXPECT_TRUE(Next.Lines.empty());
}

TEST_F(KeepTest, NoFileAtStartKeepsTheBuiltInArrangement) {
  TTempDir Dir;
  const TState BuiltIn = State();
  TKept K(*Form, Dir.Path / "Form1.layout");
  EXPECT_FALSE(K.Kept.Restore());
  EXPECT_EQ(State(), BuiltIn);
  EXPECT_TRUE(fs::is_empty(Dir.Path));
  EXPECT_TRUE(K.Lines.empty());
}

// Names the form lacks and controls pulled inside: applied all the same, one line each
// in the form a compiler uses.
TEST_F(KeepTest, SkippedAndMovedControlsAreSaidOneLineEach) {
  TTempDir Dir;
  const fs::path File = Dir.Path / "Form1.layout";
  WriteAll(File, "TForm1 Form1 {\n  TLabel Label9 { Left = 1 }\n  TLabel Label1 {\n    Left = -50\n  }\n  TButton Shape1 { }\n}\n");
  TKept K(*Form, File);
  EXPECT_TRUE(K.Kept.Restore());
  EXPECT_EQ(Form->Label1->Left(), 0);
  EXPECT_EQ(K.Kept.LastResult().Skipped.size(), 2u);
  ASSERT_EQ(K.Lines.size(), 3u);
  const std::string P = File.string();
  EXPECT_EQ(K.Lines[0], P + ":2:10: TLabel Label9 left alone: the form has no control of that name in Form1");
  EXPECT_EQ(K.Lines[1], P + ":6:11: TButton Shape1 left alone: the form's Shape1 is a TShape");
  EXPECT_EQ(K.Lines[2], P + ":3:10: TLabel Label1 moved inside Form1 to 0, 128 from -50, 128");
}

// A handler of the lines that throws, and a form without a name, must never cost the
// user a good file: before, either made the helper set the file aside as damaged.
TEST_F(KeepTest, AThrowingHandlerOrAnUnnamedFormNeverSetsAGoodFileAside) {
  TTempDir Dir;
  const fs::path File = Dir.Path / "Form1.layout";
  const std::string Good = "TForm1 Form1 {\n  TLabel Label9 { Left = 1 }\n  TLabel Label1 { Left = 40 }\n}\n";
  WriteAll(File, Good);
  tk::TKeptArrangement Kept(*Form, File.string());
  Kept.OnMessage = [](const std::string&) { throw std::runtime_error("the log is full"); };
  EXPECT_THROW(Kept.Restore(), std::runtime_error);
  EXPECT_EQ(Form->Label1->Left(), 40);
  EXPECT_EQ(ReadAll(File), Good);
  EXPECT_FALSE(fs::exists(File.string() + ".bad"));

  Form->SetName("");
  EXPECT_THROW(tk::TKeptArrangement(*Form, File.string()), tk::Exception);
  Form->SetName("Form1");
}

struct TDamagedCase {
  const char* Name;
  std::string Text;
  const char* Where;  // ":line:column:" in the message
};

TEST_F(KeepTest, AFileThatCannotBeAppliedIsSetAsideAndTheBuiltInArrangementStays) {
  const std::string Good = SaveArrangement(*Form);
  const TDamagedCase Cases[] = {
      {"Truncated", Good.substr(0, Good.size() / 2), ""},
      {"NotALayout", "\x89PNG\r\n\x1a\n", ":1:1:"},
      {"AnotherForm", "TForm Form2 {\n}\n", ":1:1:"},
      {"RefusedValue", "TForm1 Form1 {\n  TLabel Label1 {\n    Width = -5\n  }\n}\n", ":3:13:"},
      {"Empty", "", ":1:1:"},
  };
  for (const TDamagedCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempDir Dir;
    const fs::path File = Dir.Path / "Form1.layout";
    WriteAll(File, C.Text);
    MoveLabelAndRaiseIt();
    const TState Edited = State();
    TKept K(*Form, File);
    EXPECT_FALSE(K.Kept.Restore());
    ASSERT_EQ(K.Lines.size(), 1u);
    const std::string& Message = K.Lines[0];
    EXPECT_EQ(State(), Edited);  // nothing of it applied
    EXPECT_EQ(Message.rfind(File.string() + ":", 0), 0u) << Message;
    EXPECT_NE(Message.find(C.Where), std::string::npos) << Message;
    EXPECT_NE(Message.find("Form1.layout.bad"), std::string::npos) << Message;
    EXPECT_EQ(Message.find('\n'), std::string::npos) << Message;
    EXPECT_FALSE(fs::exists(File));
    EXPECT_EQ(ReadAll(Dir.Path / "Form1.layout.bad"), C.Text);
    EXPECT_EQ(K.Kept.SetAsideAs(), File.string() + ".bad");
    Form->ResetLayout();
  }
}

// A damaged file set aside replaced the one set aside before, so a second damaged
// start lost the first. Each goes under a name of its own; ten are kept, and the
// eleventh stays where it is, not overwritten by an end that changed nothing.
TEST_F(KeepTest, DamagedFilesAreNeverLostNorReplacedByAnUnchangedEnd) {
  TTempDir Dir;
  const fs::path File = Dir.Path / "Form1.layout";
  const auto Damaged = [](int I) { return "damaged " + std::to_string(I); };
  for (int I = 0; I < 11; ++I) {
    SCOPED_TRACE(I);
    WriteAll(File, Damaged(I));
    TKept K(*Form, File);
    EXPECT_FALSE(K.Kept.Restore());
    ASSERT_EQ(K.Lines.size(), 1u);
    if (I < 10) {
      const std::string Aside = File.string() + ".bad" + (I == 0 ? "" : "." + std::to_string(I));
      EXPECT_EQ(K.Kept.SetAsideAs(), Aside);
      EXPECT_NE(K.Lines[0].find(Aside + ")"), std::string::npos) << K.Lines[0];
      EXPECT_FALSE(fs::exists(File));
      continue;
    }
    // All ten names taken: the file stays, and an end without a change keeps it.
    EXPECT_TRUE(K.Kept.SetAsideAs().empty());
    EXPECT_NE(K.Lines[0].find("stays where it is"), std::string::npos) << K.Lines[0];
    EXPECT_FALSE(K.Kept.Save());
    EXPECT_EQ(ReadAll(File), Damaged(10));
    // A change is the user's newer arrangement: that one is saved.
    Form->Label1->SetLeft(40);
    EXPECT_TRUE(K.Kept.Save());
    EXPECT_NE(ReadAll(File).find("Left = 40"), std::string::npos);
  }
  for (int I = 0; I < 10; ++I)
    EXPECT_EQ(ReadAll(File.string() + ".bad" + (I == 0 ? "" : "." + std::to_string(I))), Damaged(I));
}

TEST_F(KeepTest, AFileThatCannotBeReadIsSetAsideToo) {
  TTempDir Dir;
  const fs::path File = Dir.Path / "Form1.layout";
  fs::create_directory(File);  // a folder where the file should be
  const TState BuiltIn = State();
  TKept K(*Form, File);
  EXPECT_FALSE(K.Kept.Restore());
  ASSERT_EQ(K.Lines.size(), 1u);
  EXPECT_EQ(State(), BuiltIn);
  EXPECT_TRUE(fs::is_directory(File.string() + ".bad"));
}

// --reset-layout: the file is left alone and the line says the end replaces it.
TEST_F(KeepTest, StartingAfreshLeavesTheFileUntilTheEndAndSaysSo) {
  TTempDir Dir;
  const fs::path File = Dir.Path / "Form1.layout";
  WriteAll(File, "kept");
  TKept K(*Form, File);
  K.Kept.StartAfresh();
  ASSERT_EQ(K.Lines.size(), 1u);
  EXPECT_NE(K.Lines[0].find("built-in arrangement"), std::string::npos) << K.Lines[0];
  EXPECT_NE(K.Lines[0].find(File.string()), std::string::npos) << K.Lines[0];
  EXPECT_NE(K.Lines[0].find("replaces it"), std::string::npos) << K.Lines[0];
  EXPECT_EQ(ReadAll(File), "kept");
  EXPECT_TRUE(K.Kept.Save());
  EXPECT_EQ(ReadAll(File), SaveArrangement(*Form));
}

// ---------------------------------------------------------------- the end

TEST_F(KeepTest, QuitSavesTheArrangementThroughTheProgramsHandler) {
  TTempDir Dir;
  const fs::path File = Dir.Path / "sub" / "Form1.layout";
  tk::TKeptArrangement Kept(*Form, File.string());
  Form->OnEnding = [&] { Kept.Save(); };
  MoveLabelAndRaiseIt();
  const std::string Expected = SaveArrangement(*Form);
  ClickOn(Form->Button5, 10, 10);
  EXPECT_TRUE(Form->IsClosed());
  EXPECT_EQ(ReadAll(File), Expected);
  EXPECT_EQ(fs::status(File).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(KeepTest, ACloseRequestSavesTheArrangement) {
  TTempDir Dir;
  const fs::path File = Dir.Path / "Form1.layout";
  tk::TKeptArrangement Kept(*Form, File.string());
  Form->OnEnding = [&] { Kept.Save(); };
  MoveLabelAndRaiseIt();
  const std::string Expected = SaveArrangement(*Form);
  Screen.CloseRequest();
  EXPECT_TRUE(Form->IsClosed());
  EXPECT_EQ(ReadAll(File), Expected);
}

// A save that fails keeps the old file byte for byte and says so in a box naming the
// file; the form closes once the box is dismissed.
class FailingSaveTest : public KeepTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FailingSaveTest, KeepsTheOldFileAndShowsWhyBeforeTheEnd) {
  const bool PathThroughAFile = GetParam();  // else the disk is full
  TTempDir Dir;
  fs::path File = Dir.Path / "Form1.layout";
  if (PathThroughAFile) {
    WriteAll(Dir.Path / "plain", "a file, not a folder");
    File = Dir.Path / "plain" / "Form1.layout";
  } else {
    WriteAll(File, "the old arrangement");
    tk::FileCalls().Write = [](int, const void*, std::size_t) -> ssize_t {
      errno = ENOSPC;
      return -1;
    };
  }
  std::string Said;
  tk::TKeptArrangement Kept(*Form, File.string());
  Form->OnEnding = [&] {
    try {
      Kept.Save();
    } catch (const tk::EFileError& E) {
      Said = E.Path();
      throw tk::Exception(SaveFailureMessage(E));
    }
  };
  ClickOn(Form->Button5, 10, 10);
  tk::FileCalls() = tk::DefaultFileCalls();
  EXPECT_EQ(Said, File.string());
  EXPECT_FALSE(Form->IsClosed());
  auto* Box = dynamic_cast<tk::TMessageBox*>(WindowSystem().TopOverlay());
  ASSERT_NE(Box, nullptr);
  EXPECT_NE(Box->Text().find(File.string()), std::string::npos) << Box->Text();
  EXPECT_NE(Box->Text().find("The previous file is kept."), std::string::npos) << Box->Text();
  if (PathThroughAFile)
    EXPECT_EQ(ReadAll(Dir.Path / "plain"), "a file, not a folder");
  else
    EXPECT_EQ(ReadAll(File), "the old arrangement");
  std::vector<fs::path> Left;
  for (const auto& E : fs::directory_iterator(Dir.Path)) Left.push_back(E.path().filename());
  EXPECT_EQ(Left.size(), 1u);  // no new file left beside the old one
  Screen.Key(VK_RETURN);
  EXPECT_TRUE(Form->IsClosed());
}

INSTANTIATE_TEST_SUITE_P(Failures, FailingSaveTest, ::testing::Bool());

// A failure after the rename (the folder could not be flushed) was told as "The
// previous file is kept" while the new file was already in place.
TEST(SaveFailure, TheMessageSaysWhetherTheNewFileIsInPlace) {
  TTempDir Dir;
  const std::string File = (Dir.Path / "Form1.layout").string();
  WriteAll(File, "old");
  tk::FileCalls().Fsync = [](int Fd) {
    struct stat Info {};
    if (::fstat(Fd, &Info) == 0 && S_ISDIR(Info.st_mode)) {
      errno = EIO;
      return -1;
    }
    return tk::DefaultFileCalls().Fsync(Fd);
  };
  std::string Message;
  try {
    tk::SaveTextFile(File, "new");
  } catch (const tk::EFileError& E) {
    Message = SaveFailureMessage(E);
  }
  tk::FileCalls() = tk::DefaultFileCalls();
  EXPECT_EQ(ReadAll(File), "new");
  EXPECT_EQ(Message.find("previous file is kept"), std::string::npos) << Message;
  EXPECT_NE(Message.find("The new file is in place"), std::string::npos) << Message;
  EXPECT_NE(Message.find(File), std::string::npos) << Message;
}

// A second close request while the box is up ends the program all the same.
TEST_F(KeepTest, ACloseRequestDuringTheFailureBoxEnds) {
  Form->OnEnding = [] { throw tk::Exception("The arrangement was not saved to /x: no"); };
  Screen.CloseRequest();
  ASSERT_FALSE(Form->IsClosed());
  ASSERT_TRUE(WindowSystem().HasOverlay());
  Screen.CloseRequest();
  EXPECT_TRUE(Form->IsClosed());
}

}  // namespace
}  // namespace demo::test
