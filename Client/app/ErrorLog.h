#pragma once

// The error logs: "error.log" takes data errors found while loading, as lines
// "<source>(<line>): <text>"; "error_effect.log" is created beside it. Both
// live in the game folder and are recreated empty at every start.
//
// Every writer may be called from any thread: a line is written whole, never
// mixed with a line of another thread. A location set by ErrorLogLocation is
// kept for the calling thread and written together with the text of the next
// ErrorLogPrintf of that thread.

// Recreates both files empty (closing them first when open). 1 when both are open.
int OpenErrorLogs();
void CloseErrorLogs();
bool IsErrorLogOpen();

// Starts a line with "<source>(<line>): ", the source relative to the source
// root with '\\' between folders (__FILE__ may be passed as it is). The
// second argument is not used.
void ErrorLogLocation(const char* pszSourceFile, const char* pszUnused, int nLine);
inline void ErrorLogLocation(const char* pszSourceFile, int nLine) {
    ErrorLogLocation(pszSourceFile, nullptr, nLine);
}
// A second entry point that does exactly what ErrorLogLocation does; no code
// of the game calls it.
void ErrorLogLocationTwin(const char* pszSourceFile, const char* pszUnused, int nLine);

// Formats the text (at most 510 bytes are kept), appends "\n" and writes the
// line with its location into "error.log" and to the debugger output.
void ErrorLogPrintf(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// Writes a text as it is into "error.log" (for the few writers that format
// their own lines).
void ErrorLogWrite(const char* pszText);

// The debugger output: the debug console while it is enabled.
void WriteDebugOutput(const char* pszText);
