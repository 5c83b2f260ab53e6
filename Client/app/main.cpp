#include "app/CrashLog.h"
#include "app/WinMain.h"

#include <string>

// The launcher's command line is the program's arguments joined by blanks.
int main(int argc, char** argv) {
    InstallCrashHandler();
    std::string cmdLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            cmdLine += ' ';
        cmdLine += argv[i];
    }
    return WinMain(cmdLine.c_str());
}
