#include "app/CrashLog.h"
#include "app/WinMain.h"

#include <string>

// The launcher's command line is the program's arguments joined by blanks;
// the password in them is blanked once read.
int main(int argc, char** argv) {
    InstallCrashHandler();
    std::string cmdLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            cmdLine += ' ';
        cmdLine += argv[i];
    }
    BlankPasswordArguments(argc, argv);
    return WinMain(cmdLine.c_str());
}
