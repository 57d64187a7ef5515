#include "index/Messages.h"
#include "window/FreeNumbers.h"
#include "window/OfferPlan.h"
#include "window/Unit1Description.h"
#include "window/win32/NativeForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <shlobj.h>
#include <stdexcept>
#include <thread>
#include <vector>

#include <string>

namespace {

RECT ClientRectOf(HWND control, HWND form)
{
    RECT box{};
    GetWindowRect(control, &box);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&box), 2);
    return box;
}

int TextWidth(HWND control)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    HDC dc = GetDC(control);
    const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return size.cx;
}

class NativeFormScaleTest : public ::testing::TestWithParam<int> {};

// The system tells the window of a new scale (another monitor, or the
// setting changed): every control is placed anew from the description, the
// captions fit in the new font, and the window takes the suggested place.
TEST_P(NativeFormScaleTest, ADpiChangeLaysTheFormOutAgain)
{
    const int dpi = GetParam();
    NativeForm form(Form1Description, GetModuleHandleW(nullptr), nullptr);
    HWND window = form.Window();

    // The font at 96 dpi, the scale the form was designed at: every other
    // scale must have it scaled.
    const auto fontHeight = [&form](const char* name) {
        LOGFONTW look{};
        GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(form.Control(name), WM_GETFONT, 0, 0)), sizeof look, &look);
        return look.lfHeight;
    };
    RECT designed{0, 0, 300, 200};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&designed));
    const LONG designedHeight = fontHeight("Button2");

    // From another scale than the one under test, so that nothing is left
    // in place by chance.
    const int before = dpi == 192 ? 96 : 192;
    RECT first{0, 0, 3 * before, 2 * before};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(before, before), reinterpret_cast<LPARAM>(&first));
    RECT suggested{10, 20, 10 + 3 * dpi, 20 + 2 * dpi};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));

    RECT placed{};
    GetWindowRect(window, &placed);
    EXPECT_TRUE(EqualRect(&placed, &suggested)) << placed.left << "," << placed.top << " " << placed.right << ","
                                                 << placed.bottom;
    for (const ControlDescription& described : Form1Description.controls) {
        HWND control = form.Control(described.name);
        const RECT box = ClientRectOf(control, window);
        EXPECT_EQ(box.left, MulDiv(described.left, dpi, 96)) << described.name;
        EXPECT_EQ(box.top, MulDiv(described.top, dpi, 96)) << described.name;
        EXPECT_EQ(box.right - box.left, MulDiv(described.width, dpi, 96)) << described.name;
        EXPECT_EQ(box.bottom - box.top, MulDiv(described.height, dpi, 96)) << described.name;
        if (described.kind != ControlKind::Edit) {
            EXPECT_LE(TextWidth(control), box.right - box.left) << described.name << " at " << dpi << " dpi";
        }
        // The height at 96 dpi scaled, give or take the pixel that fitting
        // the captions anew may take: the unscaled height fails from 120 on.
        const LONG height = fontHeight(described.name);
        EXPECT_LE(height, MulDiv(-6, dpi, 96)) << described.name;
        EXPECT_GE(height, MulDiv(Form1Description.fontHeight, dpi, 96)) << described.name;
        EXPECT_LE(std::abs(height - MulDiv(designedHeight, dpi, 96)), 1)
            << described.name << " at " << dpi << " dpi: " << height << " where 96 dpi has " << designedHeight;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, NativeFormScaleTest, ::testing::Values(96, 120, 144, 192),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "dpi"; });

} // namespace

namespace {

// A command of the window's menu stands last in its system menu too, and
// choosing it there runs it, as the window's menu does.
TEST(NativeFormMenuTest, ACommandStandsInTheSystemMenuAndRunsFromThere)
{
    NativeForm form(Form1Description, GetModuleHandleW(nullptr), nullptr);
    int runs = 0;
    form.AddMenuCommand("Отменить последнее копирование", [&] { ++runs; });
    HMENU system = GetSystemMenu(form.Window(), FALSE);
    const int items = GetMenuItemCount(system);
    ASSERT_GT(items, 1);
    wchar_t text[64] = {};
    GetMenuStringW(system, static_cast<UINT>(items - 1), text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"Отменить последнее копирование");
    EXPECT_EQ(GetMenuState(system, static_cast<UINT>(items - 2), MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    const UINT id = GetMenuItemID(system, items - 1);
    SendMessageW(form.Window(), WM_SYSCOMMAND, id, 0);
    EXPECT_EQ(runs, 1);
    // The system's own commands stay the system's.
    SendMessageW(form.Window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(runs, 1);
}

// A command with nothing to do now is greyed in the system menu as it
// opens, and offered again once there is.
TEST(NativeFormMenuTest, ACommandNotOfferedIsGreyedAsTheSystemMenuOpens)
{
    NativeForm form(Form1Description, GetModuleHandleW(nullptr), nullptr);
    bool offered = false;
    form.AddMenuCommand("Отменить последнее копирование", [] {}, [&] { return offered; });
    HMENU system = GetSystemMenu(form.Window(), FALSE);
    const UINT id = GetMenuItemID(system, GetMenuItemCount(system) - 1);
    for (const bool now : {false, true}) {
        offered = now;
        SendMessageW(form.Window(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(system), MAKELPARAM(0, TRUE));
        EXPECT_EQ((GetMenuState(system, id, MF_BYCOMMAND) & MF_GRAYED) != 0, !now) << now;
    }
}

} // namespace

namespace {

// Files dropped onto the window arrive as the shell hands them over, in a
// WM_DROPFILES of its memory: each path whole, in UTF-8, once the drop is
// let go.
TEST(NativeFormDropTest, DroppedFilesReachTheHandlerByTheirFullPaths)
{
    NativeForm form(Form1Description, GetModuleHandleW(nullptr), nullptr);
    std::vector<std::vector<std::string>> drops;
    form.OnDropFiles([&](const std::vector<std::string>& paths) { drops.push_back(paths); });
    EXPECT_TRUE(GetWindowLongW(form.Window(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

    const std::wstring longName = L"C:\\" + std::wstring(300, L'д') + L"\\plan.txt";
    const std::wstring names = L"C:\\мои планы\\план.txt" + std::wstring(1, L'\0') + longName + std::wstring(2, L'\0');
    const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    ASSERT_TRUE(memory);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(drop + 1, names.data(), names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    SendMessageW(form.Window(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);

    const std::string longPath = "C:\\" + [] {
        std::string letters;
        for (int i = 0; i < 300; ++i)
            letters += "д";
        return letters;
    }() + "\\plan.txt";
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops.front(), (std::vector<std::string>{"C:\\мои планы\\план.txt", longPath}));
}

} // namespace

namespace {

// Which menu a WM_CONTEXTMENU opened, seen as it is about to open and then
// closed at once: the window's own or the system's.
enum class Opened { None, Own, System };
Opened opened = Opened::None;

LRESULT CALLBACK CloseMenuAsItOpens(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == WM_INITMENUPOPUP && opened == Opened::None) {
        const bool system = reinterpret_cast<HMENU>(message->wParam) == GetSystemMenu(message->hwnd, FALSE);
        opened = system ? Opened::System : Opened::Own;
        EndMenu();
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct MenuPlace {
    const char* name;
    Opened expected;
};

void PrintTo(const MenuPlace& row, std::ostream* out)
{
    *out << row.name;
}

class NativeFormContextMenuTest : public ::testing::TestWithParam<MenuPlace> {};

// A right click in the window, or the keyboard's request, opens the
// window's menu; a right click on the title bar is the system's, and opens
// its menu of Move, Minimize and Close.
TEST_P(NativeFormContextMenuTest, OpensTheMenuOfThePlaceClicked)
{
    const MenuPlace& row = GetParam();
    NativeForm form(Form1Description, GetModuleHandleW(nullptr), nullptr);
    form.AddMenuCommand("&Отменить последнее копирование", [] {});
    ShowWindow(form.Window(), SW_SHOWNORMAL);
    RECT frame{};
    GetWindowRect(form.Window(), &frame);
    POINT client{4, 4};
    ClientToScreen(form.Window(), &client);
    const std::string place = row.name;
    LPARAM at = MAKELPARAM(-1, -1);
    if (place == "TitleBar") {
        at = MAKELPARAM((frame.left + frame.right) / 2, (frame.top + client.y) / 2);
        ASSERT_EQ(SendMessageW(form.Window(), WM_NCHITTEST, 0, at), HTCAPTION);
    } else if (place == "Client") {
        at = MAKELPARAM(client.x, client.y);
        ASSERT_EQ(SendMessageW(form.Window(), WM_NCHITTEST, 0, at), HTCLIENT);
    }
    opened = Opened::None;
    const HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, CloseMenuAsItOpens, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(hook);
    SendMessageW(form.Window(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(form.Window()), at);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(opened, row.expected);
}

const MenuPlace MenuPlaces[] = {
    {"Client", Opened::Own},
    {"Keyboard", Opened::Own},
    {"TitleBar", Opened::System},
};

INSTANTIATE_TEST_SUITE_P(Places, NativeFormContextMenuTest, ::testing::ValuesIn(MenuPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

// Each of the window's menu items is chosen by its access key, typed as the
// menu opens.
TEST(NativeFormMenuTest, EachItemIsChosenByItsAccessKey)
{
    const std::pair<std::string, wchar_t> items[] = {
        {FreeNumbersMenuText, L'н'}, {ApplyPlanMenuText, L'л'}, {UndoMenuText, L'о'}};
    for (const auto& [key, letter] : items) {
        NativeForm form(Form1Description, GetModuleHandleW(nullptr), nullptr);
        std::string ran;
        for (const auto& [text, unused] : items)
            form.AddMenuCommand(text, [&ran, text = text] { ran = text; });
        ShowWindow(form.Window(), SW_SHOWNORMAL);
        PostMessageW(form.Window(), WM_CHAR, letter, 0);
        SendMessageW(form.Window(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(form.Window()), MAKELPARAM(-1, -1));
        EXPECT_EQ(ran, key);
    }
}

} // namespace

namespace {

// An event of the test's, closed with it.
class Latch {
public:
    Latch() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Latch() { CloseHandle(event_); }
    Latch(const Latch&) = delete;
    Latch& operator=(const Latch&) = delete;

    void Release() { SetEvent(event_); }
    // A minute bounds a hang only.
    bool Wait() const { return WaitForSingleObject(event_, 60000) == WAIT_OBJECT_0; }
    bool Released() const { return WaitForSingleObject(event_, 0) == WAIT_OBJECT_0; }

private:
    HANDLE event_;
};

// The ticks of a timer of the window's, counted where it serves them.
std::atomic<int> ticks = 0;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    ++ticks;
}

// Runs `work` as the form's work once its loop has shown it, and the loop
// until the window is closed or the program asked to quit; the work's error
// text, if any, in `failure`; Run's exit code.
int RunAsWork(NativeForm& form, const std::function<void()>& work, std::string& failure)
{
    form.Later([&] {
        try {
            form.RunWork(work);
        } catch (const std::exception& error) {
            failure = error.what();
        }
    });
    return form.Run();
}

// Long work, whose calls block for as long as they take (a flush of
// gigabytes): the window answers another program's messages and serves its
// timers all along (where Windows would call it hung after five seconds),
// runs no click meanwhile, shows what the work asks of it on its own thread,
// and a close asked for during the work, by another program or by Alt+F4
// typed meanwhile and dropped before a box, closes it once the work has
// ended; the work's error comes out. The work waits until the window has
// answered three of the other program's messages and three ticks, counted
// only after the work began: it ends only if the window answers while it
// works.
TEST(NativeFormWorkTest, TheWindowAnswersWhileItWorksAndClosesAfter)
{
    for (const bool byKeys : {false, true}) {
        NativeForm form(Form1Description, GetModuleHandleW(nullptr), nullptr);
        int clicks = 0;
        form.OnClick("Button2", [&] { ++clicks; });
        const HWND window = form.Window();
        const HWND button = form.Control("Button2");

        Latch started;
        Latch answered;
        std::atomic<int> unanswered = 0;
        std::atomic<bool> working = true;
        ticks = 0;
        std::thread other([&] {
            started.Wait();
            for (int replies = 0; working;) {
                DWORD_PTR result = 0;
                if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 60000, &result))
                    ++unanswered;
                else if (++replies >= 3 && ticks >= 3)
                    answered.Release();
                Sleep(10);
            }
        });
        bool releasedByTheWindow = false;
        bool openAfterClose = false;
        DWORD shownOn = 0;
        std::string failure;
        SetTimer(window, 1, 10, Tick);
        const int status = RunAsWork(form, [&] {
            ticks = 0;
            started.Release();
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                         reinterpret_cast<LPARAM>(button));
            if (byKeys) {
                // Typed while the window works, and dropped before the box.
                INPUT keys[4] = {};
                for (INPUT& key : keys)
                    key.type = INPUT_KEYBOARD;
                keys[0].ki.wVk = keys[3].ki.wVk = VK_MENU;
                keys[1].ki.wVk = keys[2].ki.wVk = VK_F4;
                keys[2].ki.dwFlags = keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
                SendInput(4, keys, sizeof(INPUT));
            } else {
                PostMessageW(window, WM_CLOSE, 0, 0);
            }
            releasedByTheWindow = answered.Wait();
            working = false;
            form.OnWindowThread([&] {
                shownOn = GetCurrentThreadId();
                form.DropInputMadeMeanwhile();
            });
            openAfterClose = IsWindow(window);
            throw std::runtime_error("the work's error");
        }, failure);
        other.join();
        EXPECT_EQ(status, 0) << byKeys;
        EXPECT_TRUE(releasedByTheWindow) << "the window did not answer while the work went on, by keys: " << byKeys
                                         << ", ticks " << ticks;
        EXPECT_EQ(unanswered, 0) << byKeys;
        EXPECT_EQ(clicks, 0) << byKeys;
        EXPECT_EQ(shownOn, GetCurrentThreadId()) << byKeys;
        EXPECT_TRUE(openAfterClose) << byKeys;
        EXPECT_EQ(failure, "the work's error") << byKeys;
        EXPECT_FALSE(IsWindow(window)) << byKeys;
    }
}

// Set once the window's thread has taken a WM_QUIT from its queue.
Latch* quitTaken = nullptr;

LRESULT CALLBACK SeeQuit(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message == WM_QUIT && quitTaken)
        quitTaken->Release();
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A quit asked for during the work (WM_QUIT) ends the loop only once the
// work has ended: the window goes on answering meanwhile, the work's box is
// shown, and Run returns the quit's code.
TEST(NativeFormWorkTest, AQuitDuringTheWorkEndsTheLoopAfterIt)
{
    NativeForm form(Form1Description, GetModuleHandleW(nullptr), nullptr);
    const HWND window = form.Window();
    Latch taken;
    quitTaken = &taken;
    const HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, SeeQuit, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(hook);
    bool quitTakenDuringTheWork = false;
    bool answeredAfterTheQuit = false;
    bool boxShown = false;
    bool openAfterTheQuit = false;
    std::string failure;
    const int status = RunAsWork(form, [&] {
        PostThreadMessageW(GetWindowThreadProcessId(window, nullptr), WM_QUIT, 7, 0);
        quitTakenDuringTheWork = taken.Wait();
        DWORD_PTR result = 0;
        answeredAfterTheQuit = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 60000, &result) != 0;
        form.OnWindowThread([&] { boxShown = true; });
        openAfterTheQuit = IsWindow(window);
    }, failure);
    UnhookWindowsHookEx(hook);
    quitTaken = nullptr;
    EXPECT_TRUE(quitTakenDuringTheWork);
    EXPECT_TRUE(answeredAfterTheQuit);
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(openAfterTheQuit);
    EXPECT_EQ(status, 7);
    EXPECT_EQ(failure, "");
}

// Set as the window's thread is told that the session ends.
Latch* sessionEnding = nullptr;

LRESULT CALLBACK SeeSessionEnd(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == WM_ENDSESSION && sessionEnding)
        sessionEnding->Release();
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Told that the session ends during the work, the window agrees to no
// logoff while it runs, and once the session ends regardless, answers only
// after the work has ended, whose box is then not shown.
TEST(NativeFormWorkTest, ALogoffDuringTheWorkWaitsForItsEnd)
{
    NativeForm form(Form1Description, GetModuleHandleW(nullptr), nullptr);
    const HWND window = form.Window();
    DWORD_PTR before = 0;
    SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 60000, &before);
    Latch ending;
    sessionEnding = &ending;
    const HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, SeeSessionEnd, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(hook);
    std::atomic<bool> workEnded = false;
    bool boxShown = false;
    DWORD_PTR during = 1;
    bool endedAfterTheWork = false;
    Latch started;
    std::thread system([&] {
        started.Wait();
        SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 60000, &during);
        DWORD_PTR result = 0;
        SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 60000, &result);
        endedAfterTheWork = workEnded;
        PostMessageW(window, WM_CLOSE, 0, 0);
    });
    std::string failure;
    RunAsWork(form, [&] {
        started.Release();
        ending.Wait();
        // Still under way when the window is told: it waits for the rest.
        DWORD_PTR result = 0;
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 60000, &result);
        form.OnWindowThread([&] { boxShown = true; });
        workEnded = true;
    }, failure);
    system.join();
    UnhookWindowsHookEx(hook);
    sessionEnding = nullptr;
    EXPECT_EQ(before, static_cast<DWORD_PTR>(TRUE));
    EXPECT_EQ(during, static_cast<DWORD_PTR>(FALSE));
    EXPECT_TRUE(endedAfterTheWork);
    EXPECT_FALSE(boxShown);
}

} // namespace

namespace {

// One work at a time: while it runs, the system menu's commands are greyed
// without asking whether they are offered, none runs, no drop is taken (a
// drag shows the no-drop cursor) and one let go just before is handled
// after the work, and work asked for meanwhile is not run. Outside work,
// whether a command is offered is asked as work, on the work's thread.
TEST(NativeFormWorkTest, NothingElseRunsWhileTheWorkRuns)
{
    NativeForm form(Form1Description, GetModuleHandleW(nullptr), nullptr);
    const HWND window = form.Window();
    DWORD askedOn = 0;
    int runs = 0;
    form.AddMenuCommand("Отменить последнее копирование", [&] { ++runs; }, [&] {
        askedOn = GetCurrentThreadId();
        return true;
    });
    std::vector<std::string> dropped;
    form.OnDropFiles([&](const std::vector<std::string>& paths) { dropped = paths; });
    HMENU system = GetSystemMenu(window, FALSE);
    const UINT id = GetMenuItemID(system, GetMenuItemCount(system) - 1);
    const auto opened = [&] {
        SendMessageW(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(system), MAKELPARAM(0, TRUE));
        return (GetMenuState(system, id, MF_BYCOMMAND) & MF_GRAYED) == 0;
    };

    EXPECT_TRUE(opened());
    EXPECT_NE(askedOn, 0u);
    EXPECT_NE(askedOn, GetCurrentThreadId());

    const std::wstring name = std::wstring(L"C:\\план.txt") + L'\0' + L'\0';
    const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + name.size() * sizeof(wchar_t));
    ASSERT_TRUE(memory);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(drop + 1, name.data(), name.size() * sizeof(wchar_t));
    GlobalUnlock(memory);

    askedOn = 0;
    bool offeredDuring = true;
    bool takesDrops = true;
    bool secondRan = false;
    bool droppedDuring = true;
    std::string failure;
    const int status = RunAsWork(form, [&] {
        offeredDuring = opened();
        SendMessageW(window, WM_SYSCOMMAND, id, 0);
        takesDrops = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
        SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
        form.OnWindowThread([&] { form.RunWork([&] { secondRan = true; }); });
        droppedDuring = !dropped.empty();
        // The drop is handled once the loop is back, then the window closed.
        form.Later([&] { PostMessageW(window, WM_CLOSE, 0, 0); });
    }, failure);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(offeredDuring);
    EXPECT_EQ(askedOn, 0u);
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(takesDrops);
    EXPECT_FALSE(secondRan);
    EXPECT_FALSE(droppedDuring);
    EXPECT_EQ(dropped, std::vector<std::string>{"C:\\план.txt"});
    EXPECT_EQ(failure, "");
}

// Each field is named by its label, as a screen reader hears it: the
// system's accessibility interface names a field by the label made just
// before it (Wine's gives no object for a field to ask, so the order the
// name comes from is looked at), and the tab order stays.
TEST(NativeFormAccessibilityTest, EachFieldIsNamedByItsLabel)
{
    {
        NativeForm form(Form1Description, GetModuleHandleW(nullptr), nullptr);
        for (const auto& [field, label] : {std::pair{"SEdit", "Label1"}, std::pair{"DEdit", "Label2"}})
            EXPECT_EQ(GetWindow(form.Control(field), GW_HWNDPREV), form.Control(label)) << field;
        EXPECT_FALSE(GetWindowLongW(form.Control("Label1"), GWL_STYLE) & WS_TABSTOP);
        // The tab order stays: the button, the source field, the new one.
        HWND stop = GetNextDlgTabItem(form.Window(), nullptr, FALSE);
        for (const char* control : {"Button2", "SEdit", "DEdit", "Button2"}) {
            EXPECT_EQ(stop, form.Control(control)) << control;
            stop = GetNextDlgTabItem(form.Window(), stop, FALSE);
        }
    }
}

} // namespace
