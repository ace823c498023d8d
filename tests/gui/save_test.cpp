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

// The Unix path of a Windows path, where the program runs under Wine; empty elsewhere.
std::string UnixPath(const std::string& path) {
    using ToUnix = char*(CDECL*)(LPCWSTR);
    const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (toUnix == nullptr) return "";
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    char* unix = toUnix(wide);
    if (unix == nullptr) return "";
    std::string result(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

// Makes link a Unix symbolic link to target, with the system's ln run through
// Wine (its own symbolic-link call makes nothing); false where that cannot be done.
bool MakeUnixSymbolicLink(const std::string& target, const std::string& link) {
    const std::string from = UnixPath(target);
    const std::string to = UnixPath(link);
    if (from.empty() || to.empty()) return false;
    std::string commandLine = "Z:\\bin\\ln -s \"" + from + "\" \"" + to + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // A Unix program's handle does not say when it ends: wait for the link itself.
    for (int i = 0; i < 2000; ++i) {
        if (GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        Sleep(5);
    }
    return false;
}

// What a handle opened on path knows: the path it ends at, and the number of names the file has.
struct FileIdentity {
    std::string finalPath;
    DWORD links = 0;
};
FileIdentity IdentityOf(const std::string& path) {
    FileIdentity identity;
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return identity;
    char final[MAX_PATH] = "";
    const DWORD length = GetFinalPathNameByHandleA(file, final, MAX_PATH, FILE_NAME_NORMALIZED);
    if (length > 0 && length < MAX_PATH) identity.finalPath = LowerCase(final);
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(file, &information)) identity.links = information.nNumberOfLinks;
    CloseHandle(file);
    return identity;
}

// Whether path, as the system spells it after following links, names this file.
bool EndsAt(const FileIdentity& identity, const std::string& path) {
    const std::string tail = LowerCase(path.substr(path.find_last_of('\\')));
    return identity.finalPath.size() >= tail.size() &&
           identity.finalPath.compare(identity.finalPath.size() - tail.size(), tail.size(), tail) == 0;
}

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

TEST_F(Save, ASecondSaveBringsTheOpenDialogForwardAndNoFileIsLost) {
    // A double press on Save, then the dialogs that came answered in either order:
    // every name given is written, none is dropped, and only one dialog ever opens.
    struct Order {
        const char* name;
        bool newestFirst;
    };
    for (const Order order : {Order{"oldest answered first", false}, Order{"newest answered first", true}}) {
        SCOPED_TRACE(order.name);
        const std::string block = GenerateSample();
        const std::string here = MakeTempFolder("zelvoria-double");
        const Box first = app.OpenSaveDialog();
        ASSERT_NE(first.hwnd, nullptr);
        SetForegroundWindow(app.main);
        // The second press, then a typed letter: once the letter shows, the press was handled.
        HWND title = GetDlgItem(app.main, IDC_TITLE);
        PostMessageA(app.main, WM_COMMAND, MAKEWPARAM(IDC_SAVE, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(app.main, IDC_SAVE)));
        PostMessageA(title, WM_CHAR, 'x', 1);
        for (int i = 0; i < 1000 && WindowText(title) == "Caf\xE9"; ++i) Sleep(5);
        ASSERT_EQ(WindowText(title).size(), 5u);
        std::vector<HWND> opened = {first.hwnd};
        for (HWND dialog : app.OtherDialogs()) {
            if (dialog != first.hwnd) opened.push_back(dialog);
        }
        EXPECT_EQ(opened.size(), 1u);
        ASSERT_LE(opened.size(), 2u);
        bool forward = false;
        for (int i = 0; i < 1000 && !(forward = GetForegroundWindow() == first.hwnd); ++i) Sleep(5);
        EXPECT_TRUE(forward) << "the open dialog is not in front";

        const char* names[] = {"first.txt", "second.txt"};
        std::vector<std::size_t> answering;
        for (std::size_t i = 0; i < opened.size(); ++i) answering.push_back(order.newestFirst ? opened.size() - 1 - i : i);
        for (std::size_t i : answering) {
            Box dialog;
            dialog.hwnd = opened[i];
            app.AnswerSaveDialog(dialog, here + names[i]);
        }
        for (std::size_t i = 0; i < opened.size(); ++i) EXPECT_EQ(ReadFileBytes(here + names[i]), block) << names[i];
        EXPECT_TRUE(app.OtherDialogs().empty());
    }
}

TEST_F(Save, ReplacesTheFileBehindLinksAndKeepsItsAttributes) {
    const std::string block = GenerateSample();
    const std::string elsewhere = MakeTempFolder("zelvoria-target");
    struct LinkedSave {
        const char* name;
        std::string saved;   // the name given to the save dialog
        std::string target;  // the file that must hold the new bytes
        std::string other;   // another name that must show them too
    };
    const std::vector<LinkedSave> cases = {
        {"symbolic link to another folder", folder + "lien.txt", elsewhere + "vrai.txt", ""},
        {"hard link", folder + "nom1.txt", folder + "nom1.txt", folder + "nom2.txt"},
        {"hidden file", folder + "cache.txt", folder + "cache.txt", ""},
    };
    for (const LinkedSave& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(c.target, "old text");
        if (c.saved != c.target && !MakeUnixSymbolicLink(c.target, c.saved)) {
            std::printf("note: no symbolic link could be made here, that case is left out\n");
            continue;
        }
        if (!c.other.empty()) {
            ASSERT_TRUE(CreateHardLinkA(c.other.c_str(), c.target.c_str(), nullptr));
        }
        if (c.name == std::string("hidden file")) SetFileAttributesA(c.target.c_str(), FILE_ATTRIBUTE_HIDDEN);
        const DWORD attributes = GetFileAttributesA(c.target.c_str());
        const FileIdentity before = IdentityOf(c.saved);

        ASSERT_TRUE(app.SaveAs(c.saved));
        EXPECT_TRUE(app.OtherDialogs().empty());
        EXPECT_EQ(ReadFileBytes(c.target), block);
        EXPECT_EQ(ReadFileBytes(c.saved), block);
        if (!c.other.empty()) {
            EXPECT_EQ(ReadFileBytes(c.other), block);
        }
        const FileIdentity after = IdentityOf(c.saved);
        EXPECT_TRUE(EndsAt(after, c.target)) << after.finalPath;  // a link is still a link
        EXPECT_EQ(after.links, before.links);
        EXPECT_EQ(GetFileAttributesA(c.target.c_str()), attributes);
        SetFileAttributesA(c.target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    EXPECT_TRUE(LeftoverFiles().empty());
    EXPECT_TRUE(LeftoverFiles(elsewhere).empty());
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
