// The decompiler object as Windows serves it through COM: an object of
// CORVANE_CLASS_ID (corvane_interface.h) whose interface CORVANE_INTERFACE_ID is a
// dispatch interface. DecompileScript is its first method after the seven that every
// dispatch interface begins with (IUnknown's three, IDispatch's four): the script's
// full path as a BSTR, the 32-bit values -1 and 0, and a 16-bit result; it returns a
// COM status.
#pragma once
#ifdef _WIN32
#include <oaidl.h>

struct ICorvaneDecompiler : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE DecompileScript(BSTR path, LONG reserved1, LONG reserved2, SHORT* result) = 0;
};

// The slot of DecompileScript in the interface's function table.
inline constexpr int kCorvaneDecompileScriptSlot = 7;
#endif
