// Sanitizer builds: the leak check runs once the last test has ended, not at
// exit. At exit the GL driver's worker threads may be half torn down, and the
// leak checker, which stops and reads every thread, can crash on them. A
// check run here is the only one: the one at exit is skipped.
// The GL driver's on-disk shader cache is off for these processes and the
// clients they start unless the environment says otherwise (scripts/test
// keeps one in the build folder): run by hand, they write nothing into the
// home folder.
// The runtime's tracking of dynamic TLS blocks is off: it guesses a block's
// bounds from the 16 bytes before it when the block starts 16 bytes into a
// page; under today's C library the block is a heap chunk and those bytes are
// the allocator's chunk header, so the leak checker read a range made of them
// and crashed, depending on the heap's layout. The blocks are heap chunks the
// checker finds through the thread's block table anyway.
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

// In the program itself: the runtime takes the program's definition, not a
// library's.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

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
