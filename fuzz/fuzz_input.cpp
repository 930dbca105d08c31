// Random streams of user input and of calls a developer embedding the handle might
// make, against the demo form on the headless screen: pointer moves, presses and
// releases of every button, double-clicks (events with timestamps), keys and typed
// characters, focus moves, window sizing, closing, the handle's calls and settings,
// the editor's keys (Escape, undo, redo, select all, the arrow nudges), the form's
// menu items, the handle's menu opened and walked by keys (submenus included), the
// arrange commands, the form's arrangement saved and applied back, and design mode
// (the layout editor) switched on and off with the same input going to it. After
// every operation the invariants are checked; any breach aborts, so the fuzzer
// reports it.
//
// Invariants, after every operation:
//   - the attached set holds no duplicates, only live controls, all of the handle's
//     parent; the handle is shown and enabled exactly while the set is not empty; no
//     ghost frame remains once the drag is over and every button is up (for the
//     demo's handle and the editor's alike);
//   - capture and focus are held by live, showing controls or by nobody;
//   - a field's text is UTF-8; a memo's lines joined are its text, the caret on a line;
//     a one-line field holds no line break;
// after the operations that frame the selection (attaching, the handle's bounds, an
// arrange command) unless values saturated or an arrangement moved members:
//   - the handle's bounds are the members' union grown by 2 left and top, 3 right and bottom;
// and for particular operations:
//   - a plain move drag moves every member by the snapped pointer travel
//     (TDisplacementCheck, which says what "plain" takes);
//   - an undo followed by a redo gives back the same bounds and stacking order (unless
//     an arrangement moved controls behind the history's back);
//   - undoing everything gives back the layout the form started with (bounds; the
//     stacking order while no control was destroyed), unless an arrangement moved
//     controls behind the history's back;
//   - undoing an arrange command gives every control back its exact bounds; a command
//     the selection does not allow changes nothing;
//   - grid values in 1..32 are taken, others refused, and the grid stays in 1..32;
//   - attaching the form raises EBadChild, attaching a control never does;
//   - sizing the window moves no control;
//   - while design mode is on: an input step (not the program's own calls) reaches no
//     control's press, release, click, double-click or key handler, changes no
//     field's text and gives the focus to no control but the editor's handle; the
//     form's own menu is never open;
//   - the live form's arrangement, saved and applied back, changes nothing that can be
//     observed while every control lies inside its parent and no drag is under way; it
//     names no control the form lacks; a text the limits refuse changes no bounds.
// Between inputs (input/World.h, and the isolation check, input/Isolation.h): an input
// runs the same alone as after any others.
//
// Where each part lives: input/Checks.* (the invariants), input/World.* (the world kept
// between inputs), input/Operations.* (the table of operations and the loop),
// input/Isolation.* (the isolation check).
//
// The form is built once per process and put back after each input, and it paints
// nothing: the invariants read state, not pixels. One input in 128, chosen by its
// bytes, runs on a screen of the window's size so the paint code still runs under the
// sanitizers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "input/Isolation.h"
#include "input/Operations.h"

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
  const char* Check = std::getenv("FUZZ_ISOLATION_CHECK");
  if (!Check) return 0;
  std::vector<std::filesystem::path> Files;
  for (int I = 1; I < *Argc; ++I) {
    const std::string Arg = (*Argv)[I];
    if (Arg.empty() || Arg[0] == '-') continue;
    if (std::filesystem::is_directory(Arg)) {
      for (const auto& E : std::filesystem::directory_iterator(Arg))
        if (E.is_regular_file()) Files.push_back(E.path());
    } else {
      Files.push_back(Arg);
    }
  }
  std::sort(Files.begin(), Files.end());
  std::exit(fuzzinput::CheckIsolation(static_cast<std::size_t>(std::strtoul(Check, nullptr, 10)), Files));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  fuzzinput::RunOne(Data, Size);
  return 0;
}
