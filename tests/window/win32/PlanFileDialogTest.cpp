#include "index/CopyBlock.h"
#include "window/win32/PlanFileDialog.h"

#include "tests/support/IndexFixture.h"

#include <cderr.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A dialog of the system, as Windows' own may behave whatever it is asked:
// it browses to another folder, which becomes the process's current one,
// and is then answered `outcome`, with the file `chosen` there.
struct Answer {
    const char* name;
    DialogOutcome outcome;
    bool chosen;
    const char* error;  // what the window says of a failure, or nothing
};

void PrintTo(const Answer& row, std::ostream* out)
{
    *out << row.name;
}

class PlanFileDialogTest : public ::testing::TestWithParam<Answer> {};

// Whatever the dialog did to the current folder, the next copy goes into
// the Anim.idx the window worked on, not into the one beside the plan.
TEST_P(PlanFileDialogTest, LeavesTheNextCopyOnTheWindowsOwnFile)
{
    const Answer& row = GetParam();
    const WorkingFolder folder;
    WriteFile("Anim.idx", TwentyBlocksFourUsed());
    const fs::path elsewhere = folder.Path() / "elsewhere";
    fs::create_directory(elsewhere);
    WriteFile(elsewhere / "Anim.idx", TwentyBlocksFourUsed());
    WriteFile(elsewhere / "plan.txt", Bytes{'2', '0', '1', ' ', '2', '0', '4', '\n'});

    const auto browsing = [&](OPENFILENAMEW& dialog) {
        EXPECT_EQ(fs::path(dialog.lpstrInitialDir), fs::current_path());
        SetCurrentDirectoryW(elsewhere.c_str());
        if (row.outcome.chosen)
            wcscpy(dialog.lpstrFile, (elsewhere / "plan.txt").c_str());
        return row.outcome;
    };
    std::optional<std::string> chosen;
    if (row.error) {
        try {
            ChoosePlanFile(nullptr, browsing);
            ADD_FAILURE() << "no error";
        } catch (const EDialogError& error) {
            EXPECT_EQ(error.Message(), row.error);
        }
    } else {
        chosen = ChoosePlanFile(nullptr, browsing);
    }
    EXPECT_EQ(chosen.has_value(), row.chosen);
    if (chosen) {
        EXPECT_EQ(fs::u8path(*chosen), elsewhere / "plan.txt");
    }

    EXPECT_EQ(fs::current_path(), folder.Path());
    const MessageRecorder messages;
    CopyBlock("201", "204");
    EXPECT_EQ(ReadFile("Anim.idx"), WithBlockCopied(TwentyBlocksFourUsed(), 201, 204));
    EXPECT_EQ(ReadFile(elsewhere / "Anim.idx"), TwentyBlocksFourUsed());
}

const Answer Answers[] = {
    {"Chosen", {true, 0}, true, nullptr},
    {"Cancelled", {false, 0}, false, nullptr},
    {"OutOfMemory", {false, CDERR_MEMALLOCFAILURE}, false, "Не удалось открыть окно выбора плана: не хватило памяти."},
    {"FailedForAnotherReason", {false, CDERR_DIALOGFAILURE}, false,
     "Не удалось открыть окно выбора плана: ошибка системы 0xFFFF."},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, PlanFileDialogTest, ::testing::ValuesIn(Answers),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
