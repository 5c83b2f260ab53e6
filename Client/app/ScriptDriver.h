#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class CClientApp;

// Drives a development run from a text file of steps (VERHOLT_SCRIPT): it
// waits for screen modes, game modes, windows and debug-console lines, and
// plays clicks, typed text and keys through the window's event queue, so the
// client sees them as a player's. One step a line, '#' starts a comment:
//   timeout MS           the time-out of the following waits (default 30000)
//   wait screen N        the interface's screen mode is N
//   wait mode N          the game mode is N
//   wait fade N          the character-start fade has reached its frame N (100 ms each)
//   wait window N        window N is shown
//   wait log TEXT        a debug-console text holds TEXT (after the last one found)
//   wait item PLACE P S  the item at position P of PLACE (inventory 0..143, equip1
//                        0..9, equip2 and equip3 0..7, warehouse 0..383) has
//                        serial S; S 0: none lies there
//   wait banner TEXT     the banner at full height shows TEXT (UTF-8)
//   wait help            a control's help popup is shown
//   wait booster N C V   booster slot N (0, 1) holds item code C (0: none) and
//                        its counter shows V
//   wait crowd P N       at least P other players and N NPCs are in the world
//   wait drawn TEXT      the last drawn frame drew a text holding TEXT (UTF-8)
//   wait drawnin N TEXT  the same inside the rectangle window N was drawn at
//   wait undrawn TEXT    the last drawn frame drew no text holding TEXT
//   wait shown N [0]     the last drawn frame drew window N (0: did not draw it)
//   keep N DX DY W H     keeps the W x H pixels at window N's place moved by DX,
//                        DY (N -1: the screen's corner) from the next drawn frame
//   wait changed P       at least P pixels of the kept region differ in a drawn frame
//   wait region X Y W H FILE TOL   the region of a drawn frame matches the BMP
//                        FILE (beside the script) but for at most TOL pixels;
//                        VERHOLT_UPDATE_GOLDEN=1 writes FILE from the frame instead
//   click N C            window N's control C at its rectangle's centre
//   point X Y            a left click at a point of the screen (back-buffer pixels)
//   cell X Z             a left click on map cell X, Z as the camera shows it; fails
//                        at once when that click would not reach the cell (off the
//                        screen, under a window, hidden behind terrain or a house)
//   npc KIND ID          a left click halfway up the NPC's body, once it is on the screen
//   npchover KIND ID     the mouse moved there without a click (the NPC under it is selected)
//   pc ID                a left click halfway up the player's body (with "hold Left Ctrl" first:
//                        the Ctrl-click that opens window 23)
//   wait move X Z        the own character holds a move event for cell X, Z
//   wait at X Z          the own character stands on cell X, Z, where the server has it
//   wait action N [ID]   the own character's current action is N (257 walk, 294 attack,
//                        ...); with ID the table player's of that unique id, and
//                        "script: action N of ID due in MS ms" on standard error
//                        (its time less the frame clock) when it is reached
//   type TEXT            typed text (UTF-8)
//   key NAME             a key pressed and released ("Return", "Tab", ...; an
//                        unknown name is a bad line)
//   hold NAME            the key is pressed now and released after the next
//                        click, point or cell step ("hold Left Ctrl")
//   shot                 a screenshot into "Capture", waiting until it is taken
//   frames N             N updates pass
//   close                the window is asked to close
//   mark NAME            "script: mark NAME <ms> updates <n> cpu <main> <all> rss
//                        <kb> threads <name>=<ms>,..." on standard error: the tick
//                        count, the updates run so far, the CPU milliseconds of the
//                        main thread and of the process, the resident set and the
//                        CPU milliseconds of the threads by name (plat::ThreadCpuByName)
// Every line is checked by Load before the first step runs. A wait that is
// not reached in time, or a step that cannot run, ends the client with exit
// code 3 and a line on standard error naming the step and why.
// With paced draws (VERHOLT_DRAW_EVERY) a shot, each update of a step that
// moves or presses the mouse, and the updates of "frames" are drawn; waits
// see the paced frames.
class CScriptDriver {
public:
    static constexpr int kExitScriptFailed = 3;

    // Reads the steps; false with a message for an unreadable file or a bad line.
    bool Load(const std::string& path, std::string& error);
    // Parses the steps from text (tests).
    bool Parse(const std::string& text, std::string& error);
    // Once per update on the main thread, after the frame.
    void Step(CClientApp& app);
    bool IsDone() const { return m_nNext >= m_Steps.size(); }
    // At the client's end: a script neither done nor failed names the step it
    // was at ("script: line N: STEP: not reached before the client ended").
    void ReportUnfinished() const;
    bool HasFailed() const { return m_bFailed; }

    struct ScriptStep {
        enum class Kind {
            Timeout,
            WaitScreen,
            WaitMode,
            WaitFade,
            WaitWindow,
            WaitLog,
            WaitChat,
            WaitSkill,
            WaitListed,
            WaitQuick,
            WaitItem,
            WaitDrop,
            WaitNotice,
            WaitBanner,
            WaitHelp,
            WaitBooster,
            WaitCrowd,
            Click,
            Hover,
            Point,
            WindowPoint,
            WindowRightPoint,
            WindowMove,
            WindowDown,
            WindowRightDown,
            WindowUp,
            WindowRightUp,
            WaitDurability,
            WaitHeld,
            Cell,
            WaitMove,
            WaitAt,
            WaitAction,
            Type,
            Key,
            Hold,
            Shot,
            Frames,
            Close,
            Mark,
            Ask,
            Open,
            Use,
            WaitStrip,
            WaitPc,
            WaitEmoticon,
            WaitRiding,
            WaitStat,
            WaitGoods,
            WaitSign,
            Sign,
            WaitQuest,
            WaitMoney,
            WaitDrawn,
            WaitUndrawn,
            WaitShown,
            Keep,
            WaitChanged,
            WaitRegion,
            Npc,
            NpcHover,
            Pc
        };
        Kind kind;
        int nLine;
        int a = 0;
        int b = 0;
        int c = 0;
        int d = 0;
        int e = 0;
        std::string text;
        std::string source; // the line as written
    };
    const std::vector<ScriptStep>& Steps() const { return m_Steps; }

    // Where a left click on the map cell would go (back-buffer pixels) and,
    // when it would not walk to that cell, why: behind the eye, off the
    // screen, under a window, or another cell (or none) picked there. Empty
    // when the click reaches the cell.
    static std::string CellClickProblem(int nCellX, int nCellZ, int& x, int& y);

    // Steps that move or press the mouse: each of their updates is drawn.
    static bool IsPointerStep(ScriptStep::Kind kind);

private:
    // True when the step has finished (its phases played or its wait reached).
    bool Run(CClientApp& app, const ScriptStep& step);
    // Ends the run with kExitScriptFailed and a line naming the step and why
    // (with the time-out when a wait ran out).
    // The detail follows in brackets when not empty. The frame at the failure
    // is drawn once more into a screenshot ("Capture").
    void Fail(CClientApp& app, const ScriptStep& step, const char* pszWhy, bool bTimedOut = false,
              const std::string& detail = {});
    // A drawn-frame wait: true once reached; past the time-out it fails
    // with the detail (what the last frame showed).
    bool WaitDrawn(CClientApp& app, const ScriptStep& step, bool bReached, long long nWaitedMs,
                   const std::string& detail);
    // The kept region's pixels that differ from the frame's (step kind
    // WaitChanged) or the picture file's region (WaitRegion); -1 while no
    // fresh frame was read.
    int CountRegionDiff(CClientApp& app, const ScriptStep& step, std::string& detail);
    // The phases of a left click at a point of the cursor space: true once
    // the release has been taken.
    bool PlayClick(int x, int y, bool bRight = false);
    // A mouse move to the point, or a move and a press or release there, over
    // the next updates; true once done.
    bool PlayButton(int x, int y, ScriptStep::Kind kind);

    std::vector<ScriptStep> m_Steps;
    size_t m_nNext = 0;
    int m_nPhase = 0;
    int m_nTimeoutMs = 30000;
    bool m_bStepStarted = false;
    bool m_bWindowSettled = false; // a click's window has had an update since it showed
    bool m_bFocusSent = false;
    bool m_bFailed = false;
    std::chrono::steady_clock::time_point m_StepStart;
    size_t m_nLogCursor = 0; // where the next log wait starts looking
    int m_nCellX = 0;        // the screen point of the cell being clicked
    int m_nCellY = 0;
    std::string m_strHeldKey; // held through the next click, released after it
    std::string m_strFolder;  // the script's folder (region files lie beside it)
    // The region a keep step took: its place and pixels (0xAARRGGBB).
    int m_nKeptX = 0, m_nKeptY = 0, m_nKeptW = 0, m_nKeptH = 0;
    std::vector<uint32_t> m_Kept;
    std::vector<uint32_t> m_Reference; // a region step's picture (0: not read yet)
    int m_nReferenceW = 0, m_nReferenceH = 0;
};

// The debug console's texts kept for the script's log waits (any thread).
void ScriptLogText(const char* pszText);
