// Stands in for the updater in tests: appends its own path to the file named
// by ZELVORIA_TEST_MARKER, so a test can see which copy was started.
#include <windows.h>

#include <fstream>

int main() {
    char marker[MAX_PATH];
    char self[MAX_PATH];
    const DWORD markerLength = GetEnvironmentVariableA("ZELVORIA_TEST_MARKER", marker, MAX_PATH);
    if (markerLength == 0 || markerLength >= MAX_PATH) return 1;
    const DWORD selfLength = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::ofstream(marker, std::ios::app | std::ios::binary).write(self, selfLength) << '\n';
    return 0;
}
