// ZelvoriaSite.exe as it is shipped: its manifest asks for visual styles and
// per-monitor DPI awareness, its version is the project's, its resources are
// French, and it needs no DLL beside it, with ASLR and DEP on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "site_driver.h"
#include "site_resource.h"
#include "zelvoria_version.h"

namespace {

// Each resource is looked up in French (France) only, so one that exists only in another language
// counts as missing.
const WORD kFrench = MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH);

// The program's file, loaded as data for its resources.
class SiteExe : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Loaded once for the whole suite as a data file, so its resources can be read without
        // running any of its code; the handle is never freed.
        module = LoadLibraryExA((ProgramFolder() + "ZelvoriaSite.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    // A resource's bytes; empty when it is missing.
    static std::string Resource(LPCWSTR type, LPCWSTR name, WORD language) {
        HRSRC found = FindResourceExW(module, type, name, language);
        if (found == nullptr) return "";
        // The bytes are copied into the string, with their length from SizeofResource, because
        // resource data carries no terminator.
        return std::string(static_cast<const char*>(LockResource(LoadResource(module, found))),
                           SizeofResource(module, found));
    }
    static HMODULE module;
};
HMODULE SiteExe::module = nullptr;

TEST_F(SiteExe, ManifestAsksForVisualStylesAndPerMonitorDpi) {
    // Type 24 is the standard manifest resource type, and 1 is the manifest's id for an
    // executable.
    const std::string manifest = Resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1), kFrench);
    ASSERT_FALSE(manifest.empty());
    // Each fragment is searched separately, so attribute order and whitespace around these
    // fragments do not matter.
    for (const char* part : {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                             ">PerMonitorV2, PerMonitor</dpiAwareness>", ">true</dpiAware>",
                             "level=\"asInvoker\""}) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
}

TEST_F(SiteExe, VersionIsTheProjectsAndTheWindowsAreFrench) {
    const std::string version = Resource(MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1), kFrench);
    ASSERT_FALSE(version.empty());
    // The version block's strings are UTF-16, so its bytes are viewed as wchar_t; an odd final
    // byte is dropped by the division.
    const std::wstring text(reinterpret_cast<const wchar_t*>(version.data()), version.size() / sizeof(wchar_t));
    const std::string narrow = ZELVORIA_VERSION_TEXT;
    // The version text is widened one char per wchar_t, which matches only while that text is
    // ASCII.
    EXPECT_NE(text.find(std::wstring(narrow.begin(), narrow.end())), std::wstring::npos);
    EXPECT_NE(text.find(L"ZelvoriaSite.exe"), std::wstring::npos);
    for (const int dialog : {IDD_SITE_LIST, IDD_PAGE_FORM, IDD_FILL, IDD_CONFIRM, IDD_MESSAGES, IDD_UNAPPLIED}) {
        // Type 5 is the standard dialog resource type; each dialog id is reported when it is
        // missing.
        EXPECT_FALSE(Resource(MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(dialog), kFrench).empty()) << dialog;
    }
    // Types 4 and 9 are the standard menu and accelerator-table resource types.
    EXPECT_FALSE(Resource(MAKEINTRESOURCEW(4), MAKEINTRESOURCEW(IDR_SITE_MENU), kFrench).empty());
    EXPECT_FALSE(Resource(MAKEINTRESOURCEW(9), MAKEINTRESOURCEW(IDR_SITE_ACCELERATORS), kFrench).empty());
}

TEST(SiteExeFile, NeedsNoDllBesideItAndHasAslrAndDep) {
    const std::string bytes = ReadFileBytes(ProgramFolder() + "ZelvoriaSite.exe");
    ASSERT_GT(bytes.size(), sizeof(IMAGE_DOS_HEADER));
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, bytes.data(), sizeof dos);
    IMAGE_NT_HEADERS32 nt;
    // The DOS header's e_lfanew gives the file offset of the NT headers; they are read with the
    // 32-bit layout.
    std::memcpy(&nt, bytes.data() + dos.e_lfanew, sizeof nt);
    EXPECT_TRUE(nt.OptionalHeader.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE);
    EXPECT_TRUE(nt.OptionalHeader.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_NX_COMPAT);

    // The imported DLLs' names, each found through the section that holds its address.
    std::vector<IMAGE_SECTION_HEADER> sections(nt.FileHeader.NumberOfSections);
    // The section table starts right after the optional header, whose size is taken from the file
    // header rather than from sizeof.
    std::memcpy(sections.data(),
                bytes.data() + dos.e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                    nt.FileHeader.SizeOfOptionalHeader,
                sections.size() * sizeof(IMAGE_SECTION_HEADER));
    // Turns an RVA into a file offset through the section holding it: RVA 0x2010 in a section at
    // 0x2000 whose raw data starts at 0x600 gives 0x610; 0 when no section holds it.
    const auto offsetOf = [&sections](DWORD address) -> std::size_t {
        for (const IMAGE_SECTION_HEADER& section : sections) {
            if (address >= section.VirtualAddress && address < section.VirtualAddress + section.Misc.VirtualSize) {
                return address - section.VirtualAddress + section.PointerToRawData;
            }
        }
        return 0;
    };
    std::size_t at = offsetOf(nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
    ASSERT_NE(at, 0u);
    std::vector<std::string> imported;
    // Import descriptors form an array that ends with an all-zero entry, so the loop stops at the
    // first entry whose Name is 0.
    for (IMAGE_IMPORT_DESCRIPTOR entry; std::memcpy(&entry, bytes.data() + at, sizeof entry), entry.Name != 0;
         at += sizeof entry) {
        // Lower-cased so that the prefix test below ignores case.
        imported.push_back(LowerCase(bytes.data() + offsetOf(entry.Name)));
    }
    EXPECT_FALSE(imported.empty());
    // rfind from position 0 is a prefix test.
    for (const std::string& dll : imported) EXPECT_NE(dll.rfind("lib", 0), 0u) << dll;  // MinGW's runtime DLLs
}

}  // namespace
