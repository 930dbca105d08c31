#include "demo/KeepArrangement.h"

#include <exception>

#include "toolkit/core/TextFile.h"
#include "toolkit/layout/Arrangement.h"
#include "toolkit/layout/LayoutError.h"

const char* const StartOptionsUsage = "the options are --reset-layout";

std::optional<TStartOptions> ParseStartOptions(const std::vector<std::string_view>& Args, std::string& Error) {
  TStartOptions Options;
  for (std::string_view A : Args) {
    if (A == "--reset-layout") {
      Options.ResetLayout = true;
      continue;
    }
    Error = "unknown option '" + std::string(A) + "'; " + StartOptionsUsage;
    return std::nullopt;
  }
  return Options;
}

std::optional<std::string> ApplySavedArrangement(TForm1& Form, std::string_view Text, const std::string& Source) {
  try {
    tk::ApplyArrangement(Form, Text);
  } catch (const tk::ELayoutError& E) {
    return Source + ":" + std::to_string(E.Line()) + ":" + std::to_string(E.Column()) + ": " + E.Reason();
  } catch (const std::exception& E) {
    return Source + ": " + E.what();
  }
  Form.ArrangementApplied();
  return std::nullopt;
}

std::optional<std::string> RestoreArrangementFile(TForm1& Form, const std::string& Path) {
  std::optional<std::string> Failure;
  try {
    const std::optional<std::string> Text = tk::LoadTextFile(Path);
    if (!Text) return std::nullopt;
    Failure = ApplySavedArrangement(Form, *Text, Path);
  } catch (const std::exception& E) {
    Failure = E.what();
  }
  if (!Failure) return std::nullopt;
  const std::string Aside = Path + ".bad";
  try {
    tk::RenameFile(Path, Aside);
    *Failure += " (the built-in arrangement is used; the file is kept as " + Aside + ")";
  } catch (const std::exception& E) {
    *Failure += " (the built-in arrangement is used; the file could not be set aside: " + std::string(E.what()) + ")";
  }
  return Failure;
}

void SaveArrangementFile(const TForm1& Form, const std::string& Path) {
  tk::SaveTextFile(Path, tk::SaveArrangement(Form));
}
