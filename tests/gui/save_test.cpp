// Saving the output box through the system's save dialog, used from outside:
// what is written, and every way a save can fail.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_test.h"
#include "resource.h"

namespace {

class Save : public ProgramInFreshFolder {
protected:
    // Temporary files a save left in a folder (the test's own by default).
    std::vector<std::string> LeftoverFiles(const std::string& in = "") const {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(((in.empty() ? folder : in) + "zel*.tmp").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do names.emplace_back(found.cFileName);
        while (FindNextFileA(search, &found));
        FindClose(search);
        return names;
    }
};

TEST_F(Save, SavesExactlyWhatTheBoxShows) {
    const std::string block = GenerateSample();
    ASSERT_TRUE(app.SaveAs(folder + "page.txt"));
    const std::string bytes = ReadFileBytes(folder + "page.txt");
    EXPECT_EQ(bytes, block);
    EXPECT_EQ(bytes, app.Text(IDC_OUTPUT));
    EXPECT_EQ(bytes.substr(0, 4), "<!--");  // no byte-order mark
    EXPECT_EQ(bytes.substr(bytes.size() - 5), "//-->");
    EXPECT_TRUE(app.OtherDialogs().empty());

    // The next dialog opens on that file: OK alone writes it again, with what
    // the box shows now, which after Clear is nothing.
    app.Command(IDC_CLEAR);
    const Box again = app.OpenSaveDialog();
    ASSERT_NE(again.hwnd, nullptr);
    EXPECT_EQ(WindowText(GetDlgItem(again.hwnd, kSaveDialogNameBox)), "page.txt");
    app.AnswerSaveDialog(again, "");
    EXPECT_EQ(ReadFileBytes(folder + "page.txt"), "");
    EXPECT_TRUE(LeftoverFiles().empty());
}

TEST_F(Save, EmptyBoxMakesAnEmptyFileAndTheExtensionIsAdded) {
    ASSERT_TRUE(app.SaveAs(folder + "vide"));
    EXPECT_EQ(ReadFileBytes(folder + "vide.txt"), "");
}

TEST_F(Save, ShortBlockOverLongerFileLeavesOnlyTheNewBytes) {
    WriteFileBytes(folder + "old.txt", std::string(10000, 'X'));
    const std::string block = GenerateSample();
    ASSERT_TRUE(app.SaveAs(folder + "old.txt"));
    EXPECT_EQ(ReadFileBytes(folder + "old.txt"), block);
}

TEST_F(Save, CancelWritesNothing) {
    GenerateSample();
    const Box dialog = app.OpenSaveDialog();
    ASSERT_NE(dialog.hwnd, nullptr);
    app.AnswerSaveDialog(dialog, folder + "cancelled.txt", IDCANCEL);
    EXPECT_EQ(ReadFileBytes(folder + "cancelled.txt"), "<missing>");
    EXPECT_TRUE(app.OtherDialogs().empty());
}

TEST_F(Save, EveryFailureIsReportedAndLosesNothing) {
    GenerateSample();
    const std::string shown = app.Text(IDC_OUTPUT);

    // A 255-character name, in the root folder so that the whole path stays
    // under the system's 260 (beyond it, the save dialog itself fails), but
    // longer than the name buffer.
    const std::string longName = "C:\\" + std::string(251, 'n') + ".txt";
    // A read-only file: the program refuses it itself, whoever runs it.
    const std::string readOnly = folder + "lecture-seule.txt";
    WriteFileBytes(readOnly, "keep me");
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    // A file another program holds open without sharing.
    const std::string locked = folder + "locked.txt";
    WriteFileBytes(locked, "precious");
    HANDLE holder = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const std::string missingFolder = folder + "no-such-folder\\page.txt";

    struct FailingSave {
        const char* name;
        std::string path;
        std::string named;  // what the box names after its first line
        std::string bytesAfter;
    };
    std::vector<FailingSave> cases = {
        {"path too long", longName, "le chemin choisi est trop long.", "<missing>"},
        {"read-only file", readOnly, readOnly, "keep me"},
        {"locked file", locked, locked, "precious"},
        {"missing folder", missingFolder, missingFolder, "<missing>"},
    };
    // A drive with no room left, where the test run could mount one (scripts/with-full-drive.sh).
    const char* fullDrive = std::getenv("ZELVORIA_FULL_DRIVE");
    if (fullDrive != nullptr) {
        const std::string onFullDrive = std::string(fullDrive) + "page.txt";
        cases.push_back({"disk full", onFullDrive, onFullDrive, "<missing>"});
    } else {
        std::printf("note: no full drive named in ZELVORIA_FULL_DRIVE, the disk-full case is left out\n");
    }
    for (const FailingSave& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(app.SaveAs(c.path));
        const Box error = app.WaitForBox();
        ASSERT_NE(error.hwnd, nullptr);
        EXPECT_EQ(error.caption, "Erreur d'enregistrement");
        EXPECT_EQ(LowerCase(error.text), LowerCase("Impossible d'enregistrer le fichier :\n" + c.named));
        EXPECT_TRUE(error.errorIcon);
        EXPECT_EQ(GetWindow(error.hwnd, GW_OWNER), app.main);
        app.Dismiss(error.hwnd);
        EXPECT_EQ(app.Text(IDC_OUTPUT), shown);
    }
    CloseHandle(holder);
    for (const FailingSave& c : cases) EXPECT_EQ(ReadFileBytes(c.path), c.bytesAfter) << c.name;
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(LeftoverFiles().empty());
    if (fullDrive != nullptr) {
        EXPECT_TRUE(LeftoverFiles(fullDrive).empty());
    }
    EXPECT_TRUE(app.OtherDialogs().empty());
    EXPECT_EQ(app.WaitForExit(0), static_cast<DWORD>(STILL_ACTIVE));
}

}  // namespace
