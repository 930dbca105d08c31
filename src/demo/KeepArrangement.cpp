/*
 * Turns the demo's command line into TStartOptions and words what happens to a saved arrangement.
 * ParseStartOptions passes each --scale value through ParseScale, the same check TK_SCALE gets.
 * ApplySavedArrangement turns any exception from tk::ApplyArrangement into one line that starts
 * with Source. SaveFailureMessage words a failed save by whether the new file already took the old
 * one's place.
 */
#include "demo/KeepArrangement.h"

#include <cstdlib>

#include <exception>

#include "toolkit/layout/Arrangement.h"
#include "toolkit/layout/LayoutError.h"

#ifndef TK_VERSION
// The version reads "unknown" when the build does not define TK_VERSION.
#define TK_VERSION "unknown"
#endif

const char* const ProgramVersion = TK_VERSION;

const char* const StartOptionsHelp =
    "Usage: Project1 [--reset-layout] [--scale S] [--help | --version]\n"
    "Shows the demo form, whose controls you pick, move, resize, restack and lock.\n"
    "The arrangement you leave is kept in $XDG_CONFIG_HOME/runtime-layout/Form1.layout\n"
    "(~/.config/runtime-layout/Form1.layout) and applied at the next start.\n"
    "\n"
    "  --reset-layout  start from the built-in arrangement; Quit replaces the kept file\n"
    "  --scale S       draw at S device pixels per pixel (1 to 4; else TK_SCALE, else\n"
    "                  the Wayland output's scale, or on X11 the resources' Xft.dpi / 96)\n"
    "  --help          print this and exit\n"
    "  --version       print the version and exit\n";

const char* const StartOptionsUsage = "the options are --reset-layout, --scale S, --help and --version";

std::optional<double> ParseScale(std::string_view Text) {
  const std::string S(Text);
  // Digits first: strtod would also take leading blanks, signs and words.
  if (S.empty() || S.size() > 32 || S[0] < '0' || S[0] > '9') return std::nullopt;
  char* End = nullptr;
  const double V = std::strtod(S.c_str(), &End);
  // The whole text must be read as the number: "2.5" passes, "2x" stops End at the x and fails,
  // and "5" is out of range.
  if (End != S.c_str() + S.size() || !(V >= 1 && V <= 4)) return std::nullopt;
  return V;
}

std::optional<TStartOptions> ParseStartOptions(const std::vector<std::string_view>& Args, std::string& Error) {
  TStartOptions Options;
  // Options may come in any order; a repeated --scale keeps the last value.
  for (std::size_t I = 0; I < Args.size(); ++I) {
    const std::string_view A = Args[I];
    if (A == "--scale" || A.starts_with("--scale=")) {
      std::string_view Value;
      if (A == "--scale") {
        if (I + 1 == Args.size()) {
          Error = "--scale needs a value from 1 to 4";
          return std::nullopt;
        }
        // The next argument is the value whatever it is, so "--scale --help" fails with "not
        // '--help'".
        Value = Args[++I];
      } else {
        // Skips the eight characters of "--scale=", so "--scale=2" gives "2"; "--scale=" gives an
        // empty value, which ParseScale refuses.
        Value = A.substr(8);
      }
      const std::optional<double> S = ParseScale(Value);
      if (!S) {
        Error = "--scale takes a number from 1 to 4, not '" + std::string(Value) + "'";
        return std::nullopt;
      }
      Options.Scale = *S;
    } else if (A == "--reset-layout") {
      Options.ResetLayout = true;
    } else if (A == "--help" || A == "-h") {
      Options.Help = true;
    } else if (A == "--version") {
      Options.Version = true;
    } else {
      Error = "unknown option '" + std::string(A) + "'; " + StartOptionsUsage;
      return std::nullopt;
    }
  }
  return Options;
}

std::optional<std::string> ApplySavedArrangement(TForm1& Form, std::string_view Text, const std::string& Source) {
  try {
    tk::ApplyArrangement(Form, Text);
  } catch (const tk::ELayoutError& E) {
    return tk::ELayoutError(Source, E).what();
  } catch (const std::exception& E) {
    return Source + ": " + E.what();
  }
  // Runs only when the apply threw nothing; each failure path returns before it.
  Form.ArrangementApplied();
  return std::nullopt;
}

std::string SaveFailureMessage(const tk::EFileError& E) {
  if (E.Replaced())
    return "The arrangement was saved to " + E.Path() + ", but " + E.Reason() +
           ". The new file is in place; it may not outlast a crash of the system.";
  return "The arrangement was not saved to " + E.Path() + ": " + E.Reason() + ". The previous file is kept.";
}
