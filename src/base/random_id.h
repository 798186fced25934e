#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>

#include "base/result.h"

namespace qovin {

// A uniformly distributed 32-bit value from one process-wide generator that is
// seeded from the operating system's random source on first use. Safe to call
// from any thread. Fails only when the system source cannot be opened or read;
// there is deliberately no fixed-seed fallback, since identifiers that repeat
// across runs are worse than a reported error.
Result<std::uint32_t> randomU32();

// A random (version 4) UUID in lower-case hyphenated form, e.g.
// "1b4e28ba-2fa1-4d2b-8e3f-6f7b3c9a0d55": 122 bits read straight from the
// system source for each call, the other 6 fixed by the UUID format.
Result<std::string> randomUuidV4();

// Formats 16 bytes as a version-4 UUID, overwriting the version nibble with 4
// and the top two variant bits with 10. Split out so the layout is testable
// with known bytes.
std::string uuidV4FromBytes(std::array<std::uint8_t, 16> bytes);

namespace random_id_detail {

// Opens the first std::random_device token the standard library accepts and
// can read from. Exposed so tests can see a failure become an error value.
Result<std::unique_ptr<std::random_device>> openSystemSource(std::span<const char* const> tokens);

}  // namespace random_id_detail

}  // namespace qovin
