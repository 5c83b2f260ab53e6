// Sanitizer builds: the leak check runs once the last test has ended, not at
// exit. At exit the GL driver's worker threads may be half torn down, and the
// leak checker, which stops and reads every thread, can crash on them. A
// check run here is the only one: the one at exit is skipped.
// The GL driver's on-disk shader cache is turned off for these processes and
// the clients they start: once it has stored a compiled program, the leak
// checker's walk of the main thread's dynamic TLS reads a stale entry and
// crashes.
#include <cstdlib>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define VERHOLT_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VERHOLT_LSAN 1
#endif
#endif

#ifdef VERHOLT_LSAN
#include <sanitizer/lsan_interface.h>

namespace {

// Before main: the GL library is loaded only when a test makes a window.
[[maybe_unused]] const bool kNoShaderCache = setenv("MESA_SHADER_CACHE_DISABLE", "true", 0) == 0;

class EarlyLeakCheck : public ::testing::Environment {
    void TearDown() override { __lsan_do_leak_check(); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new EarlyLeakCheck);

} // namespace
#endif
