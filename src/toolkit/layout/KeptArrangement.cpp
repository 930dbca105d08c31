/*
 * Restores a form's arrangement from a file at start and writes it back at the end. Restore reads
 * and applies the file, records the form's arrangement as it then stands in FAtStart, and reports
 * skipped or moved controls through Say. If reading or applying fails, it sets the file aside or
 * marks it as damaged in place. Save compares against FAtStart, so a damaged file left in place is
 * overwritten only once the arrangement has changed.
 */
#include "toolkit/layout/KeptArrangement.h"

#include <cstdio>
#include <exception>

#include "toolkit/core/TextFile.h"
#include "toolkit/layout/LayoutError.h"
#include "toolkit/layout/LayoutText.h"

namespace tk {

TKeptArrangement::TKeptArrangement(TWinControl& AForm, std::string APath)
    : FForm(AForm), FPath(APath.empty() ? ArrangementPath(AForm.Name()) : std::move(APath)) {
  // Checked here, not at the first Restore, where a good file would be set aside for it.
  if (!layout::IsIdentifier(AForm.Name()))
    throw Exception("an arrangement is kept for a form with a name (SetName), which '" + AForm.Name() + "' is not");
}

void TKeptArrangement::Say(const std::string& Line) const {
  if (OnMessage) {
    OnMessage(Line);
    return;
  }
  // With an empty Prefix the line goes out bare; with Prefix "app" it reads "app: line".
  std::fprintf(stderr, "%s%s%s\n", Prefix.c_str(), Prefix.empty() ? "" : ": ", Line.c_str());
}

bool TKeptArrangement::Restore() {
  // Cleared first so that a repeated call keeps no result, aside name or damage flag from an
  // earlier one.
  FResult = {};
  FAside.clear();
  FDamagedInPlace = false;
  if (FPath.empty()) {
    Say("neither XDG_CONFIG_HOME nor HOME is set; the arrangement is not kept");
    return false;
  }
  // Only reading and applying can find the file at fault; what follows (the lines
  // said, the record of the start) is no reason to set it aside.
  std::string Failure;
  bool Applied = false;
  try {
    if (const std::optional<std::string> Text = LoadTextFile(FPath)) {
      try {
        FResult = ApplyArrangement(FForm, *Text);
      } catch (const ELayoutError& E) {
        // Rethrown with the path so the message takes the path:L:C form; the outer catch records
        // it as the failure.
        throw ELayoutError(FPath, E);
      }
      Applied = true;
    }
  } catch (const std::exception& E) {
    // ELayoutError and EFileError both begin with the path.
    Failure = E.what();
  }
  if (Failure.empty()) {
    FAtStart = SaveArrangement(FForm);
    const auto Where = [this](const TArrangementSkip& S) {
      return FPath + ":" + std::to_string(S.Line) + ":" + std::to_string(S.Column) + ": " + S.ClassName + " " + S.Name;
    };
    for (const TArrangementSkip& S : FResult.Skipped) Say(Where(S) + " left alone: " + S.Reason);
    for (const TArrangementSkip& S : FResult.Moved) Say(Where(S) + " " + S.Reason);
    // False here means there was no file to read, not a failure, so nothing is set aside.
    return Applied;
  }
  try {
    if (const std::optional<std::string> Aside = SetAsideFile(FPath)) {
      FAside = *Aside;
      Failure += " (the built-in arrangement is used; the file is kept as " + FAside + ")";
    } else {
      FDamagedInPlace = true;
      Failure += " (the built-in arrangement is used; ten damaged files are kept already, so this one stays where it "
                 "is and is replaced only when the arrangement changes)";
    }
  } catch (const std::exception& E) {
    FDamagedInPlace = true;
    Failure += " (the built-in arrangement is used; the file could not be set aside and is replaced only when the "
               "arrangement changes: " + std::string(E.what()) + ")";
  }
  Say(Failure);
  // The form still has its built arrangement, which becomes the baseline that Save checks while a
  // damaged file stays in place.
  FAtStart = SaveArrangement(FForm);
  return false;
}

void TKeptArrangement::StartAfresh() {
  FResult = {};
  FAside.clear();
  FDamagedInPlace = false;
  FAtStart = SaveArrangement(FForm);
  if (FPath.empty()) {
    Say("neither XDG_CONFIG_HOME nor HOME is set; the arrangement is not kept");
    return;
  }
  Say("starting from the built-in arrangement; " + FPath + " is left alone until the end, which replaces it");
}

bool TKeptArrangement::Save() {
  if (FPath.empty()) return false;
  const std::string Text = SaveArrangement(FForm);
  // Skips writing when the arrangement is unchanged and a damaged file still lies at the path, so
  // that file is kept.
  if (FDamagedInPlace && FAtStart && Text == *FAtStart) return false;
  SaveTextFile(FPath, Text);
  // Once the file is written the damaged one is replaced, so later Saves always write.
  FDamagedInPlace = false;
  return true;
}

}  // namespace tk
