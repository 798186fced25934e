#include "base/random_id.h"

#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace qovin {
namespace {

// Which std::random_device token we ask for, and why not "default".
//
// libstdc++ 12 as shipped by Debian 12 (checked on the library binaries; a
// token it does not know throws "unsupported token"):
//  - Linux: "default" prefers the CPU's RDSEED/RDRAND instructions over the
//    kernel on Intel and AMD processors (strace shows no system call per draw).
//    "getentropy" reads the kernel's getrandom(2), and "/dev/urandom" is the
//    device file for libraries built without getentropy. There is no
//    "getrandom" token in this version, and "mt19937" is rejected.
//  - mingw-w64: the tokens are "rand_s", "rdseed", "rdrand" and "mt19937".
//    "mt19937" (or a number) is a fixed-seed Mersenne Twister, which is what
//    GCC before 9.2 gave there for every token; "rand_s" is the CRT's
//    RtlGenRandom-backed source.
//  - entropy() cannot tell a system source from a deterministic one: the
//    mingw-w64 library returns 0.0 for "rand_s" and "mt19937" alike and 32.0
//    for the CPU instructions; on Linux getentropy and /dev/urandom report 32.0.
// So we name system sources explicitly and never judge by entropy(): an
// unavailable token throws, which becomes an error value, never a weak seed.
#if defined(_WIN32)
constexpr const char* kSystemSourceTokens[] = {"rand_s"};
#else
constexpr const char* kSystemSourceTokens[] = {"getentropy", "/dev/urandom"};
#endif

// Eight 32-bit words fill 256 bits of seed, plenty for identifiers whose only
// duty is not to collide; the Mersenne Twister then spares a system call per
// listener identifier.
constexpr int kSeedWords = 8;

std::string describeCurrentException() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

// One lock guards both the device and the engine: neither std::random_device
// nor std::mt19937 may be used from two threads at once.
class SharedRandom {
 public:
  Result<std::uint32_t> nextU32() {
    try {
      const std::lock_guard lock(mutex_);
      if (!engine_) {
        if (auto status = openLocked(); !status) return status.error();
        std::vector<std::uint32_t> words;
        for (int i = 0; i < kSeedWords; ++i) words.push_back((*device_)());
        std::seed_seq seed(words.begin(), words.end());
        engine_ = std::make_unique<std::mt19937>(seed);
      }
      return static_cast<std::uint32_t>((*engine_)());
    } catch (...) {
      return Error("cannot seed the random generator", {describeCurrentException()});
    }
  }

  Result<std::array<std::uint8_t, 16>> systemBytes16() {
    try {
      const std::lock_guard lock(mutex_);
      if (auto status = openLocked(); !status) return status.error();
      std::array<std::uint8_t, 16> bytes{};
      for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t word = (*device_)();
        bytes[i] = static_cast<std::uint8_t>(word >> 24);
        bytes[i + 1] = static_cast<std::uint8_t>(word >> 16);
        bytes[i + 2] = static_cast<std::uint8_t>(word >> 8);
        bytes[i + 3] = static_cast<std::uint8_t>(word);
      }
      return bytes;
    } catch (...) {
      return Error("cannot read the system random source", {describeCurrentException()});
    }
  }

 private:
  // A failed open is retried on the next call rather than remembered.
  Status openLocked() {
    if (device_) return {};
    auto device = random_id_detail::openSystemSource(kSystemSourceTokens);
    if (!device) return std::move(device).error();
    device_ = std::move(*device);
    return {};
  }

  std::mutex mutex_;
  std::unique_ptr<std::random_device> device_;
  std::unique_ptr<std::mt19937> engine_;
};

SharedRandom& sharedRandom() {
  // Never destroyed: a worker thread may still ask for an identifier while
  // static destructors run at exit.
  static SharedRandom* const instance = new SharedRandom;
  return *instance;
}

}  // namespace

namespace random_id_detail {

Result<std::unique_ptr<std::random_device>> openSystemSource(std::span<const char* const> tokens) {
  std::string failures;
  for (const char* token : tokens) {
    try {
      auto device = std::make_unique<std::random_device>(token);
      // Some sources only fail on the first read; find out now.
      static_cast<void>((*device)());
      return device;
    } catch (...) {
      if (!failures.empty()) failures += "; ";
      failures += std::string(token) + ": " + describeCurrentException();
    }
  }
  return Error("no system random source is available",
               {failures.empty() ? std::string("none was named") : failures});
}

}  // namespace random_id_detail

Result<std::uint32_t> randomU32() { return sharedRandom().nextU32(); }

Result<std::string> randomUuidV4() {
  auto bytes = sharedRandom().systemBytes16();
  if (!bytes) return std::move(bytes).error();
  return uuidV4FromBytes(*bytes);
}

std::string uuidV4FromBytes(std::array<std::uint8_t, 16> bytes) {
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 10xx
  constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0x0F];
  }
  return out;
}

}  // namespace qovin
