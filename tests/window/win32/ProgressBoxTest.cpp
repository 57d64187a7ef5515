// The native window's progress box, in this process under Wine: shown once
// the work has run for the delay, answered with real input (a click at its
// button, Esc), it stops the work as Ctrl-C stops the command line's. The
// work is held at a chosen call of the file layer until the box has taken
// the stop (its button greyed), so that nothing here races a clock.

#include "index/CopyRange.h"
#include "tests/support/HeldCall.h"
#include "tests/support/IndexFixture.h"
#include "window/Unit1Description.h"
#include "window/WorkProgress.h"
#include "window/win32/NativeForm.h"
#include "window/win32/ProgressBox.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

namespace {

enum class Answer { Click, Escape };

struct StopCase {
    const char* name;
    int heldAt;  // 0: the first read of Anim.idx, 1: its first write, 2: the commit
    Answer answer;
    std::vector<std::string> messages;
    bool made;
};

const StopCase StopCases[] = {
    {"CheckingClicked", 0, Answer::Click, {"Остановлено. Ничего не изменено."}, false},
    {"WritingEscape", 1, Answer::Escape, {"Остановлено. Ничего не изменено."}, false},
    {"WritingClicked", 1, Answer::Click, {"Остановлено. Ничего не изменено."}, false},
    {"AtTheCommit", 2, Answer::Click, {"Усё!"}, true},
};

class NativeProgressBoxTest : public ::testing::TestWithParam<StopCase> {};

// This process's box: other tests may run beside it, under the same
// desktop.
HWND OwnBox()
{
    for (HWND window = nullptr; (window = FindWindowExW(nullptr, window, L"BrennvikWork", nullptr));) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId())
            return window;
    }
    return nullptr;
}

void Press(const INPUT& down, INPUT up)
{
    INPUT both[2] = {down, up};
    SendInput(2, both, sizeof(INPUT));
}

// A range of 30 blocks, held where the case says; the box answered with
// real input once the work is held, the work let go once the button is
// greyed.
TEST_P(NativeProgressBoxTest, AStopPutsTheChangeBackOrLetsItEndAsMade)
{
    const StopCase& row = GetParam();
    const WorkingFolder folder;
    const Bytes before = SixtyBlocks();
    Bytes after = before;
    for (int i = 0; i < 30; ++i)
        after = WithBlockCopied(after, 200 + i, 230 + i);
    WriteFile("Anim.idx", before);
    WorkProgress::SetDelay(std::chrono::milliseconds(0));
    NativeForm form(Form1Description, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(form.Window(), SW_SHOWNORMAL);
    SetForegroundWindow(form.Window());
    const MessageRecorder recorder;
    bool fileSynced = false;  // on the work's thread
    HeldCall held([&](sysfile::SystemCall call, const sysfile::CallDetails& details) {
        const bool index = EndsWith(details.file, "Anim.idx");
        if (index && call == sysfile::SystemCall::Sync)
            fileSynced = true;
        if (row.heldAt == 0)
            return index && call == sysfile::SystemCall::Read;
        if (row.heldAt == 1)
            return index && (call == sysfile::SystemCall::Write || call == sysfile::SystemCall::Copy);
        return fileSynced && EndsWith(details.file, "Anim.idx-history") && call == sysfile::SystemCall::Write;
    });
    bool answered = false;
    std::wstring title;
    std::thread user([&] {
        // Looks and presses, each a fixed number of times: their count
        // bounds a hang (about a minute each), no clock judges.
        HWND box = nullptr;
        for (int look = 0; look < 3000 && !(held.Reached() && (box = OwnBox()) && IsWindowVisible(box)); ++look)
            Sleep(20);
        if (!box || !IsWindowVisible(box)) {
            held.Release();
            return;
        }
        wchar_t text[100] = {};
        GetWindowTextW(box, text, 100);
        title = text;
        const HWND stop = FindWindowExW(box, nullptr, L"BUTTON", nullptr);
        SetForegroundWindow(box);
        for (int press = 0; press < 300 && IsWindowEnabled(stop); ++press) {
            if (row.answer == Answer::Click) {
                RECT at{};
                GetWindowRect(stop, &at);
                SetCursorPos((at.left + at.right) / 2, (at.top + at.bottom) / 2);
                INPUT down{};
                down.type = INPUT_MOUSE;
                down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
                INPUT up = down;
                up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
                Press(down, up);
            } else {
                INPUT down{};
                down.type = INPUT_KEYBOARD;
                down.ki.wVk = VK_ESCAPE;
                INPUT up = down;
                up.ki.dwFlags = KEYEVENTF_KEYUP;
                Press(down, up);
            }
            Sleep(200);
        }
        answered = !IsWindowEnabled(stop);
        held.Release();
    });
    RunShowingProgress(form, L"brennvik", [] { CopyRange("200", "230", 30); });
    user.join();
    WorkProgress::SetDelay(std::chrono::seconds(1));
    EXPECT_TRUE(answered) << "the box did not take the stop";
    EXPECT_EQ(title, L"brennvik — ход работы");
    EXPECT_EQ(recorder.texts, row.messages);
    EXPECT_TRUE(ReadFile("Anim.idx") == (row.made ? after : before));
    EXPECT_EQ(HistoryOf("Anim.idx"),
              row.made ? std::vector<std::string>{"window 200 230 --count 30"} : std::vector<std::string>{});
    EXPECT_EQ(OwnBox(), nullptr) << "the box was left";
}

INSTANTIATE_TEST_SUITE_P(Stops, NativeProgressBoxTest, ::testing::ValuesIn(StopCases),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// With a delay no quick copy reaches, no box comes: only the work's words.
TEST(NativeProgressBoxQuickTest, AQuickRangeShowsNoBox)
{
    const WorkingFolder folder;
    WriteFile("Anim.idx", SixtyBlocks());
    WorkProgress::SetDelay(std::chrono::minutes(1));
    NativeForm form(Form1Description, GetModuleHandleW(nullptr), nullptr);
    const MessageRecorder recorder;
    bool boxShown = false;
    RunShowingProgress(form, L"brennvik", [&] {
        CopyRange("200", "230", 2);
        const HWND box = OwnBox();
        boxShown = box && IsWindowVisible(box);
    });
    WorkProgress::SetDelay(std::chrono::seconds(1));
    EXPECT_FALSE(boxShown);
    EXPECT_EQ(recorder.texts, std::vector<std::string>{"Усё!"});
}

} // namespace
