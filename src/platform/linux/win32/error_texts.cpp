// The system's texts for the result codes this program can meet, and the thread's last error.
#include <unordered_map>

#include "platform/win32.h"

namespace {
// Holds one last-error code per thread and looks up fixed English texts for result codes. The two
// parts are separate: SystemMessageText works on the code it is given and neither reads nor
// changes the last error. Being thread-local, a failure recorded on one thread is invisible to the
// others, so the code must be read on the thread that made the failing call.
thread_local DWORD lastError = 0;

const std::unordered_map<std::uint32_t, const wchar_t*>& Texts()
{
    // Built on the first call and shared afterwards; C++ makes this initialisation happen once
    // even when threads race. The values point to string literals, which live as long as the
    // program.
    static const std::unordered_map<std::uint32_t, const wchar_t*> texts = {
        {0x00000000u, L"The operation completed successfully."},
        {0x80004001u, L"Not implemented"},
        {0x80004002u, L"No such interface supported"},
        {0x80004003u, L"Invalid pointer"},
        {0x80004004u, L"Operation aborted"},
        {0x80004005u, L"Unspecified error"},
        {0x8000FFFFu, L"Catastrophic failure"},
        {0x80020013u, L"Buffer too small."},
        {0x80070002u, L"The system cannot find the file specified."},
        {0x80070003u, L"The system cannot find the path specified."},
        {0x80070005u, L"Access is denied."},
        {0x80070006u, L"The handle is invalid."},
        {0x80070008u, L"Not enough memory resources are available to process this command."},
        {0x8007000Eu, L"Not enough memory resources are available to complete this operation."},
        {0x8007001Du, L"The system cannot write to the specified device."},
        {0x8007001Eu, L"The system cannot read from the specified device."},
        {0x80070057u, L"The parameter is incorrect."},
        {0x800700DFu, L"The file size exceeds the limit allowed and cannot be saved."},
        {0x80070490u, L"Element not found."},
        {0x8007048Fu, L"The device is not connected."},
        {0x80070578u, L"Invalid window handle."},
        {0x8007057Fu, L"Cannot find window class."},
        {0x80070582u, L"Class already exists."},
        {0x88985002u, L"Indicates the specified font does not exist."},
        {0x887A0001u, L"The application made a call that is invalid. Either the parameters of the call or the "
                      L"state of some object was incorrect."},
        {0x887A0002u, L"The object was not found. If calling IDXGIFactory::EnumAdaptes, there is no adapter "
                      L"with the specified ordinal."},
        {0x887A0004u, L"The specified device interface or feature level is not supported on this system."},
        {0x887A0005u, L"The GPU device instance has been suspended. Use GetDeviceRemovedReason to determine "
                      L"the appropriate action."},
        {0x887A0007u, L"The GPU will not respond to more commands, most likely because some other application "
                      L"submitted invalid commands."},
        {0x887A0022u, L"The requested functionality is not supported by the device or the driver."},
    };
    return texts;
}
} // namespace

DWORD GetLastError()
{
    // Reading does not reset the code: it stays until the next SetLastError on this thread.
    return lastError;
}

void SetLastError(DWORD error)
{
    lastError = error;
}

std::wstring SystemMessageText(HRESULT code)
{
    const auto& texts = Texts();
    // HRESULT is signed while the keys are unsigned, hence the cast: -2147467259 becomes
    // 0x80004005. A bare Win32 code such as 5 has no entry; its text is stored under the HRESULT
    // form 0x80070005.
    auto found = texts.find(static_cast<std::uint32_t>(code));
    // An unknown code gives an empty string, which differs from success, as code 0 has a text of
    // its own.
    if (found == texts.end()) return {};
    // System messages on Windows end in a line break, so one is added here and the table holds
    // none.
    return std::wstring(found->second) + L"\r\n";
}
