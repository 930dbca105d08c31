// How the demo program starts and ends: its command line, the saved arrangement of
// Form1 applied from a text (the browser's storage; files go through the library's
// tk::TKeptArrangement), and what it says when the arrangement was not saved.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "demo/Unit1.h"
#include "toolkit/core/TextFile.h"

struct TStartOptions {
  bool ResetLayout = false;  // --reset-layout: the built-in arrangement this time
  bool Help = false;         // --help: the usage printed, nothing started
  bool Version = false;      // --version: the version printed, nothing started
  double Scale = 0;          // --scale S: device pixels per logical pixel; 0 when not given
};

// A scale as --scale and TK_SCALE give it: a number from 1 to 4; nothing otherwise.
std::optional<double> ParseScale(std::string_view Text);

// The program's version, as --version prints it.
extern const char* const ProgramVersion;
// The usage, several lines, as --help prints it.
extern const char* const StartOptionsHelp;
// The options there are, as the message for an unknown one lists them.
extern const char* const StartOptionsUsage;

// The options of a command line (without the program's name). Nothing, and Error set
// to the one line to print, when an argument is not an option the program knows.
std::optional<TStartOptions> ParseStartOptions(const std::vector<std::string_view>& Args, std::string& Error);

// Applies a saved arrangement to Form. Nothing when it applied (names it does not know
// are no fault: a newer program has other controls); else the one line that says why
// not, naming Source and the line and column, with the form left as it was.
std::optional<std::string> ApplySavedArrangement(TForm1& Form, std::string_view Text, const std::string& Source);

// The message box's text for a save that failed at the end: whether the previous file
// is still there or the new one already took its place.
std::string SaveFailureMessage(const tk::EFileError& E);
