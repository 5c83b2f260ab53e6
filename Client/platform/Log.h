#pragma once

// One line to standard error from the platform layer: what it uses at start
// and the underlying error (SDL, GL, errno) of a failure, with what it was
// doing. Never given a secret.
namespace plat {

void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace plat
