// A form's arrangement kept for its user between runs of a program, in one file:
// applied at start, saved atomically at the end, a damaged file set aside and never
// lost. What a program that embeds the editor writes in two lines:
//
//   tk::TKeptArrangement Kept(*Form);  // ~/.config/runtime-layout/<form name>.layout
//   Kept.Restore();                    // at start, after the form is built
//   ...
//   Kept.Save();                       // at the end (throws EFileError)
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "toolkit/layout/Arrangement.h"

namespace tk {

class TKeptArrangement {
 public:
  // Form's arrangement kept at Path; an empty Path is ArrangementPath(Form's name).
  // The form must outlive this object's calls.
  explicit TKeptArrangement(TWinControl& AForm, std::string APath = {});

  // Where the arrangement is kept; empty when neither XDG_CONFIG_HOME nor HOME is
  // known (then Restore and Save do nothing and say so).
  const std::string& Path() const { return FPath; }

  // Each line the helper has to say (no newline at its end). By default it goes to
  // standard error, after "Prefix: " when Prefix is set.
  std::function<void(const std::string& Line)> OnMessage;
  std::string Prefix;

  // At start: applies the file at Path when there is one, and says one line for each
  // control it skipped or moved inside its parent ("path:line:column: ..."). A file
  // that cannot be read or applied leaves the form as built and is moved aside to
  // Path.bad, or Path.bad.1 ... Path.bad.9 when older ones are there (never over one);
  // one line says why and where it went. True when the file was applied.
  bool Restore();

  // At start instead of Restore: the form keeps the arrangement it was built with this
  // time, the file is left alone, and one line says that Save will replace it.
  void StartAfresh();

  // At the end: saves the form's arrangement atomically at Path (SaveTextFile). A
  // damaged file that Restore could not set aside (all ten names taken, or the folder
  // refuses) is not overwritten when the arrangement is the one the form started
  // with: false then, and when there is no Path. Throws EFileError, the old file left
  // whole; its message says whether the new file is in place.
  bool Save();

  // The result of the last Restore's apply: skipped names and controls moved inside.
  const TArrangementResult& LastResult() const { return FResult; }
  // Where Restore set a damaged file aside; empty when it did not.
  const std::string& SetAsideAs() const { return FAside; }

 private:
  void Say(const std::string& Line) const;

  TWinControl& FForm;
  std::string FPath;
  TArrangementResult FResult;
  std::string FAside;
  // The arrangement the form started with, and whether a damaged file still lies at
  // Path, unread.
  std::optional<std::string> FAtStart;
  bool FDamagedInPlace = false;
};

}  // namespace tk
