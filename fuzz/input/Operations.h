// An input is a stream of operations: each byte picks one from a table, the bytes after
// it give its arguments (see Operations.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzinput {

class TWorld;

// Runs one input's operations against the world as it is, checking the invariants after
// every operation; a breach aborts.
void RunInput(TWorld& World, const std::uint8_t* Data, std::size_t Size);

// One input, as the fuzzer runs it: the world made ready, the input, the world put back.
void RunOne(const std::uint8_t* Data, std::size_t Size);

}  // namespace fuzzinput
