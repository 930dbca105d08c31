/*
 * Checks that an input's run does not depend on the inputs run before it. It reads every file,
 * picks evenly spaced samples, and records each sample's observed state after every step in a
 * freshly built world. It then runs a thousand inputs round-robin and reruns each sample, with ten
 * more between samples, comparing the traces step by step. The first mismatch is printed and makes
 * the result 1.
 */
#include "Isolation.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Operations.h"
#include "World.h"

namespace fuzzinput {

namespace {

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  // A file that cannot be opened reads as an empty input.
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

void Run(const std::vector<std::uint8_t>& Data) { RunOne(Data.data(), Data.size()); }

std::vector<std::string> TraceOf(const std::vector<std::uint8_t>& Data) {
  std::vector<std::string> Trace;
  // While Trace is set, each step appends what Observe sees; clearing it keeps the later runs from
  // recording.
  World().Trace = &Trace;
  Run(Data);
  World().Trace = nullptr;
  return Trace;
}

}  // namespace

int CheckIsolation(std::size_t Samples, const std::vector<std::filesystem::path>& Files) {
  std::vector<std::vector<std::uint8_t>> Inputs;
  for (const auto& F : Files) Inputs.push_back(ReadFile(F));
  if (Inputs.empty() || Samples == 0) {
    std::fprintf(stderr, "isolation: no inputs\n");
    return 1;
  }
  Samples = std::min(Samples, Inputs.size());
  std::vector<std::size_t> Picked;
  // Spreads the picks evenly: with 10 inputs and 4 samples they are 0, 2, 5 and 7.
  for (std::size_t I = 0; I < Samples; ++I) Picked.push_back(I * Inputs.size() / Samples);
  std::vector<std::vector<std::string>> Alone;
  for (std::size_t P : Picked) {
    // The world is built anew, painting or not as this input's hash decides, so the first trace
    // starts from a world no input has touched.
    World().Build(PaintsInput(Inputs[P].data(), Inputs[P].size()));
    Alone.push_back(TraceOf(Inputs[P]));
  }
  std::size_t Next = 0;
  const auto Others = [&](std::size_t Count) {
    // Next runs on across calls, so each rerun follows different inputs, and it counts all runs
    // made so far.
    for (std::size_t I = 0; I < Count; ++I) Run(Inputs[Next++ % Inputs.size()]);
  };
  Others(1000);
  for (std::size_t S = 0; S < Picked.size(); ++S) {
    const std::vector<std::string> After = TraceOf(Inputs[Picked[S]]);
    const std::vector<std::string>& Before = Alone[S];
    // A step present in only one trace compares against "(no such step)", so a trace ending early
    // counts as a difference.
    for (std::size_t Step = 0; Step < std::max(After.size(), Before.size()); ++Step) {
      const std::string None = "(no such step)";
      const std::string& A = Step < Before.size() ? Before[Step] : None;
      const std::string& B = Step < After.size() ? After[Step] : None;
      if (A == B) continue;
      std::fprintf(stderr, "isolation broken by %s at step %zu\nalone:\n%s\nafter %zu others:\n%s\n",
                   Files[Picked[S]].string().c_str(), Step, A.c_str(), Next, B.c_str());
      return 1;
    }
    Others(10);
  }
  std::fprintf(stderr, "isolation: %zu inputs each gave the same states alone and after %zu others (%zu worlds built)\n",
               Picked.size(), std::size_t{1000}, World().Builds);
  return 0;
}

}  // namespace fuzzinput
