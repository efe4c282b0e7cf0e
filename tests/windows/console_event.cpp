// Sends Ctrl+C or Ctrl+Break to the console of a running program, as a key pressed in its console
// window would: attaches to the console of the first process with the given name and generates the
// event for every process on it. Under Wine the console window takes no keys from the test's X
// input, and its close box ends the attached programs without an event.
// Usage: console_event.exe <program name, e.g. korvel.exe> <c|break>
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: console_event.exe <program name> <c|break>\n");
        return 2;
    }
    DWORD target = 0;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !target; more = Process32NextW(snapshot, &entry))
        if (_wcsicmp(entry.szExeFile, argv[1]) == 0) target = entry.th32ProcessID;
    CloseHandle(snapshot);
    if (!target) {
        std::fprintf(stderr, "console_event: no process %ls\n", argv[1]);
        return 1;
    }
    FreeConsole();
    if (!AttachConsole(target)) {
        std::fprintf(stderr, "console_event: cannot attach to the console of %lu: error %lu\n", target, GetLastError());
        return 1;
    }
    SetConsoleCtrlHandler(nullptr, TRUE); // the event is not for this program
    const DWORD event = std::wcscmp(argv[2], L"break") == 0 ? CTRL_BREAK_EVENT : CTRL_C_EVENT;
    if (!GenerateConsoleCtrlEvent(event, 0)) {
        std::fprintf(stderr, "console_event: GenerateConsoleCtrlEvent failed: error %lu\n", GetLastError());
        return 1;
    }
    return 0;
}
