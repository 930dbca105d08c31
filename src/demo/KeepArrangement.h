// How the demo program keeps Form1's arrangement between runs: the command line that
// starts afresh, the saved arrangement applied at start (a file that cannot be applied
// set aside, never in the way), and the arrangement saved when the program ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "demo/Unit1.h"

struct TStartOptions {
  bool ResetLayout = false;  // --reset-layout: the built-in arrangement this time
};

// The options there are, as the message for an unknown one lists them.
extern const char* const StartOptionsUsage;

// The options of a command line (without the program's name). Nothing, and Error set
// to the one line to print, when an argument is not an option the program knows.
std::optional<TStartOptions> ParseStartOptions(const std::vector<std::string_view>& Args, std::string& Error);

// Applies a saved arrangement to Form. Nothing when it applied (names it does not know
// are no fault: a newer program has other controls); else the one line that says why
// not, naming Source and the line and column, with the form left as it was.
std::optional<std::string> ApplySavedArrangement(TForm1& Form, std::string_view Text, const std::string& Source);

// At start: applies the file at Path when there is one. A file that cannot be read or
// applied is moved aside to Path + ".bad" (replacing an older one) so that nothing is
// lost and the next end writes a fresh one; the result is then the line to print.
std::optional<std::string> RestoreArrangementFile(TForm1& Form, const std::string& Path);

// At the end: saves Form's arrangement atomically at Path. Throws EFileError, whose
// message names the file and the reason; the previous file is then left whole.
void SaveArrangementFile(const TForm1& Form, const std::string& Path);
