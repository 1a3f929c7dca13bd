// A COM server library whose registration crashes: DllRegisterServer writes through a null
// pointer, as a broken or hostile library may. DllUnregisterServer succeeds, so the same
// library also shows the ordinary path.
#include <windows.h>

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
    // Both volatile: the pointer is read at run time and the store cannot be dropped.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() { return S_OK; }
