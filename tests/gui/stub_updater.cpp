// Stands in for programs the Zelvoria starts in tests (the updater, the
// browser): appends its own path and its arguments to the file named by
// ZELVORIA_TEST_MARKER, so a test can see which copy was started, with what.
#include <windows.h>

#include <fstream>
#include <string>

int main(int argc, char** argv) {
    char marker[MAX_PATH];
    char self[MAX_PATH];
    const DWORD markerLength = GetEnvironmentVariableA("ZELVORIA_TEST_MARKER", marker, MAX_PATH);
    if (markerLength == 0 || markerLength >= MAX_PATH) return 1;
    std::string line(self, GetModuleFileNameA(nullptr, self, MAX_PATH));
    for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
    std::ofstream(marker, std::ios::app | std::ios::binary) << line << '\n';
    return 0;
}
