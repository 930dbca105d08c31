// FUZZ_ISOLATION_CHECK=<samples> fuzz_input <corpus directory or files...>
//
// Runs each of a sample of the inputs alone, in a world built for it as a new process
// would, then runs a thousand others and each sample again, with ten more between
// them; after every step of a sample the observable state must be the same both times.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

namespace fuzzinput {

// 0 when every sample ran the same both times; 1, with the first difference printed,
// when one did not.
int CheckIsolation(std::size_t Samples, const std::vector<std::filesystem::path>& Files);

}  // namespace fuzzinput
