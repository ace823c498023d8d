// Drives Zelvoria.exe from outside, as a person would: start it, type into
// its boxes, press its buttons, read and dismiss its message boxes.
#ifndef ZELVORIA_TESTS_GUI_APP_DRIVER_H
#define ZELVORIA_TESTS_GUI_APP_DRIVER_H

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "page_form.h"

// Folder holding this test program (and the exes it starts), with a final backslash.
std::string ProgramFolder();

// A fresh empty folder under the temporary folder; the caller removes nothing.
std::string MakeTempFolder(const char* prefix);

// Whole bytes of a file, or "<missing>" when it cannot be read.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Copy of text in lower case, Windows-1252 letters included: for paths, whose case Windows ignores.
std::string LowerCase(std::string text);

// Runs zelvoria-lot.exe from the test's folder with these arguments in folder and waits for it (a
// minute at most); its exit code, or nothing, said on standard error, when it could not be started
// or did not end.
std::optional<DWORD> RunLot(const std::string& arguments, const std::string& folder);

// Waits until every process that the given one has started and that still runs has ended; false on time-out.
bool WaitForProcessesStartedBy(DWORD processId, DWORD timeoutMs = 10000);

// The file name box of the explorer-style save dialog.
constexpr int kSaveDialogNameBox = 0x47C;

// Names the file that the stand-in programs (stub_updater.exe) note their
// start in, for every process started while it lives; removes any old one.
class MarkerFile {
public:
    explicit MarkerFile(std::string path);
    ~MarkerFile();
    MarkerFile(const MarkerFile&) = delete;
    MarkerFile& operator=(const MarkerFile&) = delete;
    // The file's bytes once it holds a whole line, or what it holds after the time-out ("<missing>" when nothing).
    std::string WaitForContents(DWORD timeoutMs = 10000) const;
    const std::string path;
};

// Sets the default value of a key under HKEY_CLASSES_ROOT for as long as it
// lives, then puts back what was there (or removes it), even when a test
// stops half-way.
class RegistryValueOverride {
public:
    RegistryValueOverride(const char* key, const std::string& value);
    ~RegistryValueOverride();
    RegistryValueOverride(const RegistryValueOverride&) = delete;
    RegistryValueOverride& operator=(const RegistryValueOverride&) = delete;
    bool ok() const { return key_ != nullptr; }

private:
    HKEY key_ = nullptr;
    std::string previous_;
    bool hadPrevious_ = false;
};

// The command that runs the stand-in (stub_updater.exe) on what the system opens, for a registry handler.
std::string StandInCommand();

// Makes the stand-in the handler of .htm pages for as long as it lives: a page the program
// opens is noted in the marker file, not shown.
class StandInOpensHtmPages {
public:
    StandInOpensHtmPages();
    bool ok() const { return htm_.ok() && open_.ok(); }

private:
    RegistryValueOverride htm_;
    RegistryValueOverride open_;
};

// A top-level dialog of the program's process as seen from outside.
struct Box {
    HWND hwnd = nullptr;
    std::string caption;
    std::string text;  // the message text of a message box
    bool errorIcon = false;
    bool informationIcon = false;
};

// One running Zelvoria.exe.
struct RunningApp {
    PROCESS_INFORMATION process{};
    HWND main = nullptr;

    // Starts exe in workDir with the given argument text and waits for the main window.
    bool Start(const std::string& exe, const std::string& workDir, const std::string& arguments = "");
    // Only starts the process; WaitForMain finds the main window later.
    bool Launch(const std::string& exe, const std::string& workDir, const std::string& arguments = "");
    bool WaitForMain(DWORD timeoutMs = 15000);
    ~RunningApp();

    // Text of control id of the main window.
    std::string Text(int id) const;
    void SetText(int id, const std::string& text) const;
    // Types each text of the form into its box, empty ones included.
    void TypeTexts(const PageForm& form) const;
    bool Checked(int id) const;
    // Clicks a button like the mouse does (auto radio buttons update their group).
    void Click(int id) const;
    // Sends a command and waits for it to finish: only for commands that open no box.
    void Command(int id) const;
    // Posts a command and returns once the program has taken it.
    void PostCommand(int id) const;
    // Waits until the program has handled everything posted so far (or sits in a modal loop).
    void Sync() const;

    // Visible top-level dialogs of the process other than the main window.
    std::vector<HWND> OtherDialogs() const;
    // Waits for a dialog other than the main window and reads it; hwnd null on time-out.
    Box WaitForBox(DWORD timeoutMs = 5000) const;
    // Presses OK (or the given button) in a dialog and waits for it to go.
    void Dismiss(HWND dialog, int buttonId = IDOK) const;
    // Presses Generate, then reads and dismisses each box it shows; waits a
    // little for one more once the expected number have come.
    std::vector<Box> GenerateExpectingBoxes(std::size_t expected) const;

    // Presses Save and waits for the save dialog.
    Box OpenSaveDialog() const;
    // Types name into the save dialog (empty: keep what it shows) and presses the button.
    void AnswerSaveDialog(const Box& dialog, const std::string& name, int button = IDOK) const;
    // Saves the output box under path through the save dialog; false when no dialog came.
    bool SaveAs(const std::string& path) const;

    // Waits for the process to end; returns its exit code, or STILL_ACTIVE on time-out.
    DWORD WaitForExit(DWORD timeoutMs = 10000) const;
};

// Reads a window's caption or text across processes.
std::string WindowText(HWND hwnd);
std::string ClassOf(HWND hwnd);
// Visible top-level windows of a process, optionally of one class.
std::vector<HWND> TopLevelWindows(DWORD processId, const char* className = nullptr);

// Saves the screen area of a window as a 24-bit BMP file.
bool SaveWindowPicture(HWND hwnd, const std::string& path);

#endif
