# Test folders whose programs use threads; CI runs them under ThreadSanitizer.
set(VERHOLT_TSAN_SUITES app e2e effect net pack platform res world)
