/*
 * Puts each client test in a throwaway world and takes it down again. SetUp makes a temporary
 * folder, gives sockets and shared memory a namespace named after it, and hooks message boxes,
 * other programs' windows and the process list to members of the fixture. A test fills the fakes'
 * public fields first, drives the app, then reads what they recorded. A derived fixture calls
 * AppTest::SetUp first and AppTest::TearDown last, so that its app is gone before the fakes and
 * the folder are.
 */
#pragma once

#include "app/ClientApp.h"
#include "app/LoginInfo.h"
#include "app/ThreadTable.h"
#include "pack/PackArchive.h"
#include "platform/DiskPath.h"
#include "platform/IpcNames.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/ProcessList.h"
#include "platform/ProgramWindows.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// Waits until the start-up loader that Create started has ended.
inline void WaitForStartupLoader() {
    g_ThreadTable[kThreadStartupLoader].thread.Join();
}

// Another program's windows, as a test sees them.
class FakeWindows : public plat::ProgramWindows {
public:
    struct Sent {
        std::string title;
        uint32_t msg;
    };
    bool Exists(std::string_view title) override { return open.count(std::string(title)) != 0; }
    intptr_t Send(std::string_view title, uint32_t msg, uintptr_t, intptr_t) override {
        sent.push_back({std::string(title), msg});
        // 0x0010 takes the title off the list at once; with bCloseOnRequest false it is only
        // recorded and the window stays, like a program that ignores the request.
        if (msg == 0x0010 && bCloseOnRequest)
            open.erase(std::string(title));
        return 0;
    }
    bool Post(std::string_view title, uint32_t msg, uintptr_t w, intptr_t l) override {
        // Posted messages are handled at once and land in the same list as sent ones, so a test
        // cannot tell the two apart.
        Send(title, msg, w, l);
        return true;
    }
    std::vector<std::string> Titles() override {
        std::vector<std::string> titles;
        for (const auto& [title, n] : open)
            titles.push_back(title);
        return titles;
    }
    // Only the keys count: a title is open while it is in the map, whatever its number.
    std::map<std::string, int> open;
    std::vector<Sent> sent;
    bool bCloseOnRequest = true;
};

class FakeProcessList : public plat::ProcessList {
public:
    bool Snapshot(std::vector<plat::ProcessEntry>& out) override {
        out = entries;
        // With bWorks false the list is still filled, so a caller has to go by the result.
        return bWorks;
    }
    // n copies of this program of the own user.
    void AddOwnClients(int n) {
        for (int i = 0; i < n; ++i)
            entries.push_back({"test_app", plat::OwnUserId(), true});
    }
    std::vector<plat::ProcessEntry> entries;
    bool bWorks = true;
};

// A temporary game folder, the null gfx backend, message boxes recorded and
// the platform's edges replaced by fakes.
class AppTest : public ::testing::Test {
protected:
    struct Box {
        std::string text;
        std::string title;
    };

    void SetUp() override {
        ::setenv("VERHOLT_GFX", "null", 1);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/verholt-app-XXXXXX";
        dir = ::mkdtemp(tmpl);
        // Sockets and shared memory of this test alone.
        plat::SetIpcNamespace(dir.filename().string());
        savedFolder = plat::GameFolder();
        // The hook holds this fixture's address, so TearDown has to clear it. Answering OK at once
        // keeps a box from blocking the test.
        plat::SetMessageBoxHook(
            [this](std::string_view text, std::string_view title, plat::MessageBoxButtons) {
                boxes.push_back({std::string(text), std::string(title)});
                return plat::kIdOk;
            });
        plat::SetProgramWindows(&windows);
        plat::SetProcessList(&processes);
        std::memset(&g_LoginInfo, 0, sizeof(g_LoginInfo));
    }
    void TearDown() override {
        plat::SetMessageBoxHook(nullptr);
        plat::SetProgramWindows(nullptr);
        plat::SetProcessList(nullptr);
        plat::SetMessageHandler(nullptr);
        plat::ResetMessageQueue();
        plat::SetGameFolder(savedFolder);
        plat::UnpublishMainWindow();
        // Asked for while this test's namespace is still set, so the folder removed is its own.
        std::filesystem::remove_all(plat::IpcFolder());
        plat::SetIpcNamespace("");
        std::filesystem::remove_all(dir);
    }

    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // An empty pack archive "main.cvf" in the game folder: the start goes
    // on past the data check.
    void WriteMainArchive() {
        CPackArchive archive;
        ASSERT_EQ(archive.Create((dir / "main.cvf").c_str()), 1);
    }
    std::string ReadFile(const std::string& name) {
        // A missing file reads as an empty string, just like an empty one.
        std::ifstream in(dir / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::filesystem::path dir;
    std::string savedFolder;
    std::vector<Box> boxes;
    FakeWindows windows;
    FakeProcessList processes;
};
