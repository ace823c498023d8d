/*
 * Drives the program's main window for GUI tests and prepares the sites they open.
 * SiteWindow::Start launches the program and finds its main window; the other methods read or work
 * its controls and dialogs by sending messages. Messages whose answer or argument goes through a
 * pointer the program follows get memory lent inside its process by Lent: the structure is written
 * there, the message is sent, and the answer is read back. Sample and stamped sites are written to
 * temporary folders, and FilesUnder snapshots a tree so a test can compare it before and after.
 * Under Wine, UnixPath, ShellWord and UnixCommand run Unix shell commands and read their exit
 * status from a file.
 */
#include "site_driver.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "site_model.h"
#include "site_resource.h"

namespace {

// A box titled exactly this, such as the close question, has no menu, so Start tells it apart from
// the main window with GetMenu.
constexpr wchar_t kSiteCaption[] = L"Zelvoria Site";

// Adds every file under folder (relative names after prefix) to files.
void CollectFiles(const std::string& folder, const std::string& prefix,
                  std::vector<std::pair<std::string, std::string>>& files) {
    // folder must end in a backslash, since "*" and each found name are appended directly. A
    // folder that cannot be searched adds nothing.
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = found.cFileName;
        // Skipping these two entries keeps the recursion from looping on the folder itself and its
        // parent.
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            CollectFiles(folder + name + "\\", prefix + name + "\\", files);
        } else {
            files.emplace_back(prefix + name, ReadFileBytes(folder + name));
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// A relative Windows name with '/' between its folders.
std::string Slashed(std::string name) {
    // Turns a name from FilesUnder back into the '/' form that WriteSiteFile splits into folders.
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    return name;
}

}  // namespace

// Memory lent in the program's process, for the messages whose answer goes through a pointer.
class SiteWindow::Lent {
public:
    // If VirtualAllocEx fails, address_ stays null: the destructor then frees nothing, and Write
    // and Read return false.
    Lent(HANDLE process, std::size_t size)
        : process_(process), address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {}
    ~Lent() {
        if (address_ != nullptr) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    }
    Lent(const Lent&) = delete;
    Lent& operator=(const Lent&) = delete;
    // The address in the program's process, offset bytes in.
    LPARAM At(std::size_t offset = 0) const { return reinterpret_cast<LPARAM>(static_cast<char*>(address_) + offset); }
    // Write and Read return false on failure; most callers ignore it, so a failed read leaves the
    // caller's buffer as it was.
    bool Write(const void* bytes, std::size_t size, std::size_t offset = 0) const {
        return WriteProcessMemory(process_, static_cast<char*>(address_) + offset, bytes, size, nullptr) != 0;
    }
    bool Read(void* bytes, std::size_t size, std::size_t offset = 0) const {
        return ReadProcessMemory(process_, static_cast<char*>(address_) + offset, bytes, size, nullptr) != 0;
    }

private:
    HANDLE process_;
    void* address_;
};

// done is called before the deadline is checked, so even a zero timeout makes at least one check.
// It is polled every 10 ms until it holds or the deadline passes.
bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!done()) {
        if (GetTickCount64() > end) return false;
        Sleep(10);
    }
    return true;
}

// WM_GETTEXT is marshalled across processes, so a local buffer works here. The timeout and
// SMTO_ABORTIFHUNG keep a hung program from blocking the test; on failure copied stays 0 and the
// text is empty. Text is cut at 8191 characters.
std::wstring WideText(HWND hwnd) {
    wchar_t buffer[8192] = L"";
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 8192, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000, &copied);
    return std::wstring(buffer, copied);
}

void WriteSiteFile(const std::string& root, const std::string& page, const std::string& bytes) {
    std::string path = root;
    for (const char c : page) {
        if (c == '/') {
            CreateDirectoryA(path.c_str(), nullptr);
            path += '\\';
        } else {
            path += c;
        }
    }
    WriteFileBytes(path, bytes);
}

// Sorting makes two snapshots equal whatever order the search returns files in, which is why the
// tests can compare the results with EXPECT_EQ.
std::vector<std::pair<std::string, std::string>> FilesUnder(const std::string& root) {
    std::vector<std::pair<std::string, std::string>> files;
    CollectFiles(root, "", files);
    std::sort(files.begin(), files.end());
    return files;
}

// In a quoted command-line argument, a trailing backslash would escape the closing quote, so it is
// dropped first: "C:\\x\\" becomes "\"C:\\x\"".
std::string QuotedFolder(std::string folder) {
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return "\"" + folder + "\"";
}

// A head with these lines, then a body: one page of a sample site.
std::string SamplePage(const std::string& head) {
    return "<!DOCTYPE html>\n<html>\n<head>\n" + head + "</head>\n<body><p>Texte.</p></body>\n</html>\n";
}

// The pages vary: a UTF-8 "é" in index.html, a 70-character title, a page without description and
// one without keywords, a page declaring shift_jis, and one declaring windows-1252 through
// http-equiv with a single-byte é.
std::string MakeSampleSite() {
    const std::string root = MakeTempFolder("zelvoria-site") + "monsite\\";
    CreateDirectoryA(root.c_str(), nullptr);
    const auto page = [&root](const std::string& name, const std::string& title, const std::string& description,
                              const std::string& keywords) {
        std::string head = "<meta charset=\"utf-8\">\n<title>" + title + "</title>\n";
        // Empty arguments leave out the meta line entirely, so contact.htm has no description and
        // page2.htm no keywords.
        if (!description.empty()) head += "<meta name=\"description\" content=\"" + description + "\">\n";
        if (!keywords.empty()) head += "<meta name=\"keywords\" content=\"" + keywords + "\">\n";
        WriteSiteFile(root, name, SamplePage(head));
    };
    page("index.html", "Accueil de L\xC3\xA9" "a", "La cuisine de L\xC3\xA9" "a, simple et de saison",
         "cuisine, recettes");
    page("contact.htm", "Contact", "", "contact");
    page("recettes/tarte.htm", "Recettes", "Tarte aux pommes", "tarte");
    page("recettes/soupe.htm", "Recettes", "Soupe du jour", "soupe");
    page("recettes/page10.htm", std::string(70, 'W'), "Page dix", "dix");
    page("recettes/page2.htm", "Page deux", "Page deux, sans mots", "");
    WriteSiteFile(root, "casse.htm", SamplePage("<meta charset=\"shift_jis\">\n<title>x</title>\n"));
    WriteSiteFile(root, "ancien.htm",
                  SamplePage("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\n"
                             "<title>Caf\xE9</title>\n<meta name=\"description\" content=\"Ancien caf\xE9\">\n"
                             "<meta name=\"keywords\" content=\"caf\xE9\">\n"));
    return root;
}

// Writes four pages with different charset declarations, one with none and CRLF line ends, then
// has RunLot apply blocs.csv to them. A nonzero exit returns an empty path, which the tests assert
// against.
std::string MakeStampedSite() {
    const std::string folder = MakeTempFolder("zelvoria-stamped");
    const std::string root = folder + "site\\";
    CreateDirectoryA(root.c_str(), nullptr);
    WriteSiteFile(root, "index.html",
                  SamplePage("<meta charset=\"utf-8\">\n<title>Accueil</title>\n"
                             "<meta name=\"robots\" content=\"noindex\">\n"));
    WriteSiteFile(root, "a/un.htm", SamplePage("<meta charset=\"utf-8\">\n<title>Un</title>\n"));
    WriteSiteFile(root, "a/deux.htm",
                  SamplePage("<meta charset=\"windows-1252\">\n<title>Deux \xE9t\xE9s</title>\n"));
    std::string crlf = SamplePage("<title>Trois</title>\n");
    // Inserts '\r' before each '\n', then skips past both. For example, with '\n' at 15, '\r' goes
    // in at 15, the '\n' moves to 16, and the next search starts at 17.
    for (std::size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2) crlf.insert(at, 1, '\r');
    WriteSiteFile(root, "b/trois.html", crlf);
    WriteFileBytes(folder + "blocs.csv",
                   "page;titre;url;description;mots-cles\r\n"
                   "index.html;Accueil;http://www.exemple.fr;La cuisine de L\xC3\xA9" "a;cuisine\r\n"
                   "a/un.htm;Un;http://www.exemple.fr/un;Page un;un\r\n"
                   "a/deux.htm;Deux \xC3\xA9t\xC3\xA9s;http://www.exemple.fr/deux;Page deux;deux\r\n"
                   "b/trois.html;Trois;http://www.exemple.fr/trois;Page trois;trois\r\n");
    if (RunLot("appliquer blocs.csv --site site", folder) != 0) return "";
    // The CSV sits beside the site folder, not in it, so it never shows in FilesUnder(root).
    DeleteFileA((folder + "blocs.csv").c_str());
    return root;
}

// to must end in a backslash; subfolders are created by WriteSiteFile as their names are rebuilt
// with '/'.
void CopyFolder(const std::string& from, const std::string& to) {
    CreateDirectoryA(to.c_str(), nullptr);
    for (const auto& [name, bytes] : FilesUnder(from)) WriteSiteFile(to, Slashed(name), bytes);
}

int ColumnAt(const char* key) { return static_cast<int>(SiteColumnIndex(key)); }

// Returns an empty string when the Wine call is absent, which NativeProgramFolder takes as not
// running under Wine.
std::string UnixPath(const std::string& windowsPath) {
    // Wine's own call, missing from Windows.
    using ToUnix = char*(__cdecl*)(const wchar_t*);
    const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (toUnix == nullptr) return "";
    // The wide buffer is sized by byte count, enough because each CP_ACP byte yields at most one
    // UTF-16 unit; it is then shrunk to the count converted.
    std::wstring wide(windowsPath.size(), L'\0');
    wide.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, windowsPath.data(),
                                                             static_cast<int>(windowsPath.size()), &wide[0],
                                                             static_cast<int>(wide.size()))));
    char* unix = toUnix(wide.c_str());
    if (unix == nullptr) return "";
    std::string path = unix;
    // The Unix name comes back in a buffer that is released on the process heap once copied.
    HeapFree(GetProcessHeap(), 0, unix);
    return path;
}

// Wraps text in single quotes; each quote inside becomes '\'' (close, escaped quote, reopen). For
// example, it's becomes 'it'\''s'.
std::string ShellWord(const std::string& text) {
    std::string word = "'";
    for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

std::string NativeProgramFolder() {
    const char* folder = std::getenv("ZELVORIA_NATIVE_BIN_DIR");
    // Returns the folder only when the variable is set and non-empty, Wine is present and both
    // programs are found; otherwise it returns "".
    if (folder == nullptr || *folder == '\0' || UnixPath("C:\\").empty()) return "";
    // Seen from here through Wine's drive for the whole Unix file system.
    std::string seen = "Z:" + std::string(folder);
    // For example, "/opt/bin" is looked up as "Z:\\opt\\bin\\zelvoria-lot".
    for (char& c : seen) c = c == '/' ? '\\' : c;
    for (const char* program : {"\\zelvoria-lot", "\\zelvoria-lot-pannes"}) {
        if (GetFileAttributesA((seen + program).c_str()) == INVALID_FILE_ATTRIBUTES) return "";
    }
    return folder;
}

// The exit code goes to statut.part and is then moved to statut, so Wait never reads a
// half-written status. Both handles are closed at once, so the end of the command is known only
// through that file. Wait must follow Start, which sets folder_.
bool UnixCommand::Start(const std::string& command) {
    folder_ = MakeTempFolder("zelvoria-unix");
    const std::string status = ShellWord(UnixPath(folder_ + "statut"));
    const std::string script = "(" + command + ") >" + ShellWord(UnixPath(folder_ + "sortie.txt")) + " 2>&1; echo $? >" +
                               status + ".part && mv " + status + ".part " + status;
    // One argument of the Windows command line, which Wine splits into the shell's: quoted, its quotes escaped.
    std::string commandLine = "/bin/sh -c \"";
    // Escaping each '"' keeps the whole script one argument of the command line.
    for (const char c : script) commandLine += c == '"' ? std::string("\\\"") : std::string(1, c);
    commandLine += "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    if (process.hThread != nullptr) CloseHandle(process.hThread);
    if (process.hProcess != nullptr) CloseHandle(process.hProcess);
    return true;
}

// Polls until ReadFileBytes stops returning "<missing>"; on timeout it returns nullopt. atoi stops
// at the newline echo wrote, so "0\n" gives 0.
std::optional<int> UnixCommand::Wait(DWORD timeoutMs) const {
    const std::string status = folder_ + "statut";
    if (!WaitFor([&] { return ReadFileBytes(status) != "<missing>"; }, timeoutMs)) return std::nullopt;
    return std::atoi(ReadFileBytes(status).c_str());
}

bool SiteWindow::Start(const std::string& folder) {
    const std::string arguments = folder.empty() ? "" : QuotedFolder(folder);
    // An empty folder launches with no argument. The working folder is ProgramFolder().
    if (!app.Launch(ProgramFolder() + "ZelvoriaSite.exe", ProgramFolder(), arguments)) return false;
    return WaitFor(
        [this] {
            // Checks every dialog-class top-level window of the process; if several match, the
            // last one seen becomes app.main.
            for (HWND hwnd : TopLevelWindows(app.process.dwProcessId, "#32770")) {
                if (WideText(hwnd).rfind(kSiteCaption, 0) == 0 && GetMenu(hwnd) != nullptr) app.main = hwnd;
            }
            return app.main != nullptr;
        },
        15000);
}

bool SiteWindow::WaitForRows(int rows, DWORD timeoutMs) const {
    // Both conditions must hold: a count matching mid-read while part 1 still starts with
    // "Lecture" would not yet be the final list.
    return WaitFor([&] { return RowCount() == rows && Status(1).rfind(L"Lecture", 0) != 0; }, timeoutMs);
}

int SiteWindow::RowCount() const { return static_cast<int>(SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0)); }

std::wstring SiteWindow::Cell(int row, int column) const {
    constexpr std::size_t kTextAt = 256;
    constexpr int kTextChars = 2048;
    // The LVITEMW sits at offset 0 and the text buffer at 256, past the structure; pszText holds
    // an address in the program's process. At most 2047 characters come back, plus the terminator.
    const Lent memory(app.process.hProcess, kTextAt + kTextChars * sizeof(wchar_t));
    LVITEMW item{};
    item.iSubItem = column;
    item.cchTextMax = kTextChars;
    item.pszText = reinterpret_cast<LPWSTR>(memory.At(kTextAt));
    memory.Write(&item, sizeof item);
    const auto length = static_cast<std::size_t>(SendMessageW(List(), LVM_GETITEMTEXTW, row, memory.At()));
    std::wstring text(length, L'\0');
    if (length > 0) memory.Read(&text[0], length * sizeof(wchar_t), kTextAt);
    return text;
}

std::vector<std::wstring> SiteWindow::Column(int column) const {
    std::vector<std::wstring> texts;
    // RowCount is asked again on each pass, so a list that shrinks stops the loop.
    for (int row = 0; row < RowCount(); ++row) texts.push_back(Cell(row, column));
    return texts;
}

std::wstring SiteWindow::Status(int part) const {
    HWND status = GetDlgItem(app.main, IDC_STATUS);
    // The low word is the length; the lent buffer adds one character for the terminator.
    const auto length = LOWORD(SendMessageW(status, SB_GETTEXTLENGTHW, part, 0));
    const Lent memory(app.process.hProcess, (length + 1) * sizeof(wchar_t));
    SendMessageW(status, SB_GETTEXTW, part, memory.At());
    std::wstring text(length, L'\0');
    if (length > 0) memory.Read(&text[0], length * sizeof(wchar_t));
    return text;
}

// Clears selection and focus on every row (index -1), then selects the given rows in order,
// focusing only the first. The lent structure is rewritten before each send.
void SiteWindow::Select(const std::vector<int>& rows) const {
    const Lent memory(app.process.hProcess, sizeof(LVITEMW));
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = 0;
    memory.Write(&item, sizeof item);
    SendMessageW(List(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), memory.At());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        item.state = LVIS_SELECTED | (i == 0 ? LVIS_FOCUSED : 0);
        memory.Write(&item, sizeof item);
        SendMessageW(List(), LVM_SETITEMSTATE, static_cast<WPARAM>(rows[i]), memory.At());
    }
}

void SiteWindow::ClickHeader(int column) const {
    HWND header = reinterpret_cast<HWND>(SendMessageW(List(), LVM_GETHEADER, 0, 0));
    const Lent memory(app.process.hProcess, sizeof(RECT));
    // The header's rectangle is in its client coordinates, which is what the mouse messages below
    // take, so its centre needs no mapping.
    SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), memory.At());
    RECT rect{};
    memory.Read(&rect, sizeof rect);
    const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    // Sent, not posted: a sent message is answered when the call returns, so the list is sorted then.
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(header, WM_LBUTTONUP, 0, at);
}

void SiteWindow::ChooseFilter(int filter) const {
    HWND combo = GetDlgItem(app.main, IDC_FILTER);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification is sent to the main window by hand.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(filter), 0);
    SendMessageW(app.main, WM_COMMAND, MAKEWPARAM(IDC_FILTER, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

void SiteWindow::Search(const std::wstring& text) const {
    // The box tells the window of the change before the call returns.
    SendMessageW(GetDlgItem(app.main, IDC_SEARCH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

RECT SiteWindow::CellOnScreen(int row, int column) const {
    const Lent memory(app.process.hProcess, sizeof(RECT));
    // For LVM_GETSUBITEMRECT, the input rides in the RECT itself: left holds the flag and top the
    // column.
    RECT rect{LVIR_BOUNDS, column, 0, 0};
    memory.Write(&rect, sizeof rect);
    SendMessageW(List(), LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), memory.At());
    memory.Read(&rect, sizeof rect);
    // Maps both corners from list client coordinates to the screen.
    MapWindowPoints(List(), nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

HWND SiteWindow::WaitForDialog(const std::wstring& caption, DWORD timeoutMs) const {
    HWND found = nullptr;
    WaitFor(
        [&] {
            // An empty caption matches any dialog; if several match, the last one listed wins. On
            // timeout found stays null.
            for (HWND hwnd : app.OtherDialogs()) {
                if (caption.empty() || WideText(hwnd) == caption) found = hwnd;
            }
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

void SiteWindow::SetDialogText(HWND dialog, int id, const std::wstring& text) const {
    SendMessageW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool SiteWindow::AnswerFileDialog(const std::string& path) const {
    HWND dialog = WaitForDialog();
    // Returns false when no dialog appears or it lacks the name box, so the caller can tell a
    // wrong dialog apart.
    if (dialog == nullptr || GetDlgItem(dialog, kSaveDialogNameBox) == nullptr) return false;
    SendMessageA(GetDlgItem(dialog, kSaveDialogNameBox), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    app.Dismiss(dialog, IDOK);
    return true;
}

// Returns without doing anything more when the fill dialog does not appear. The column is chosen
// and its change notified before the text is set, so whatever the dialog does on a column change
// comes first.
void SiteWindow::Fill(int column, const std::wstring& text, int choice) const {
    Command(IDM_FILL);
    HWND dialog = WaitForDialog(L"Remplir une colonne");
    if (dialog == nullptr) return;
    HWND columns = GetDlgItem(dialog, IDC_FILL_COLUMN);
    SendMessageW(columns, CB_SETCURSEL, static_cast<WPARAM>(column), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_FILL_COLUMN, CBN_SELCHANGE), reinterpret_cast<LPARAM>(columns));
    SetDialogText(dialog, IDC_FILL_TEXT, text);
    // No notification follows this selection; the dialog reads the choice when OK is pressed.
    SendMessageW(GetDlgItem(dialog, IDC_FILL_CHOICE), CB_SETCURSEL, static_cast<WPARAM>(choice), 0);
    Press(dialog, IDOK);
}

std::vector<std::wstring> SiteWindow::ListBoxLines(HWND dialog, int id) const {
    HWND list = GetDlgItem(dialog, id);
    std::vector<std::wstring> lines;
    wchar_t kind[64] = L"";
    GetClassNameW(list, kind, 64);
    // The two kinds of list are told apart by window class.
    if (lstrcmpiW(kind, L"SysListView32") == 0) {
        // A virtual list: its lines' texts come from the program, through memory lent in its process.
        constexpr std::size_t kTextAt = 256;
        constexpr int kTextChars = 4096;
        const Lent memory(app.process.hProcess, kTextAt + kTextChars * sizeof(wchar_t));
        const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            LVITEMW item{};
            item.cchTextMax = kTextChars;
            item.pszText = reinterpret_cast<LPWSTR>(memory.At(kTextAt));
            memory.Write(&item, sizeof item);
            const auto length = static_cast<std::size_t>(SendMessageW(list, LVM_GETITEMTEXTW, i, memory.At()));
            std::wstring line(length, L'\0');
            if (length > 0) memory.Read(&line[0], length * sizeof(wchar_t), kTextAt);
            lines.push_back(line);
        }
        return lines;
    }
    // An ordinary list box: each buffer is sized from LB_GETTEXTLEN plus the terminator, then
    // trimmed to the length LB_GETTEXT returns.
    const auto count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::wstring line(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
        line.resize(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&line[0]))));
        lines.push_back(line);
    }
    return lines;
}

std::vector<int> SiteWindow::SelectedRows() const {
    std::vector<int> rows;
    // Starting at -1 finds the first selected row; each later search starts after the last row
    // found, and -1 ends the loop, so rows come back in ascending order.
    for (auto row = static_cast<int>(SendMessageW(List(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
         row >= 0; row = static_cast<int>(SendMessageW(List(), LVM_GETNEXTITEM, row, LVNI_SELECTED))) {
        rows.push_back(row);
    }
    return rows;
}
