// A Windows service for the package tests: when the service manager starts it, it writes what
// it was started with (its command line's arguments and the start arguments) to
// service-started.txt beside itself, and runs until it is asked to stop.
#include <windows.h>

#include <string>

#include "line_beside_module.h"

namespace {

SERVICE_STATUS_HANDLE statusHandle = nullptr;
HANDLE stopRequested = nullptr;
std::string commandLineArguments;

void report(DWORD state) {
    SERVICE_STATUS status = {};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    SetServiceStatus(statusHandle, &status);
}

DWORD WINAPI control(DWORD code, DWORD, LPVOID, LPVOID) {
    if (code == SERVICE_CONTROL_STOP) {
        report(SERVICE_STOP_PENDING);
        SetEvent(stopRequested);
    }
    return NO_ERROR;
}

void WINAPI serviceMain(DWORD argc, LPSTR* argv) {
    statusHandle = RegisterServiceCtrlHandlerExA(argc > 0 ? argv[0] : "", control, nullptr);
    if (!statusHandle) return;
    stopRequested = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::string line = "command line:" + commandLineArguments + "; start:";
    for (DWORD i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
    velmora::testing::appendLineBesideModule(nullptr, "service-started.txt", line);
    report(SERVICE_RUNNING);
    WaitForSingleObject(stopRequested, INFINITE);
    CloseHandle(stopRequested);
    report(SERVICE_STOPPED);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) commandLineArguments += std::string(" ") + argv[i];
    SERVICE_TABLE_ENTRYA services[] = {{const_cast<char*>(""), serviceMain}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherA(services) ? 0 : 1;
}
