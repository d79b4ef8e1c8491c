// The decompiler object as Windows serves it through COM: an object of
// CORVANE_CLASS_ID (corvane_interface.h) whose interface CORVANE_INTERFACE_ID is a
// dispatch interface. DecompileScript is its first method after the seven that every
// dispatch interface begins with (IUnknown's three, IDispatch's four): the script's
// full path as a BSTR, the 32-bit values -1 and 0, and a 16-bit result; it returns a
// COM status.
//
// A server library needs only a DecompileScript: CorvaneComObject gives the rest of
// the interface, CorvaneClassFactory the factory its DllGetClassObject hands out.
#pragma once
#ifdef _WIN32
#include <objbase.h>
#include <oaidl.h>

#include <string>

#include "corvane_interface.h"

struct ICorvaneDecompiler : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE DecompileScript(BSTR path, LONG reserved1, LONG reserved2, SHORT* result) = 0;
};

// The slot of DecompileScript in the interface's function table.
inline constexpr int kCorvaneDecompileScriptSlot = 7;

// An identifier from its braced text (all zero when the text is none).
inline GUID corvaneIdentifier(const char* text) {
    GUID g{};
    const std::wstring wide(text, text + std::char_traits<char>::length(text));
    CLSIDFromString(wide.c_str(), &g);
    return g;
}

// The ANSI text of a BSTR, as the programs hold paths.
inline std::string corvaneAnsiText(BSTR text) {
    const int n = static_cast<int>(SysStringLen(text));
    std::string out(static_cast<std::size_t>(WideCharToMultiByte(CP_ACP, 0, text, n, nullptr, 0, nullptr, nullptr)),
                    '\0');
    WideCharToMultiByte(CP_ACP, 0, text, n, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    return out;
}

// IUnknown and IDispatch (without type information) of a decompiler object; deletes
// itself at its last Release.
class CorvaneComObject : public ICorvaneDecompiler {
public:
    virtual ~CorvaneComObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        static const GUID own = corvaneIdentifier(CORVANE_INTERFACE_ID);
        if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IDispatch) && !IsEqualGUID(iid, own))
            return E_NOINTERFACE;
        *out = static_cast<ICorvaneDecompiler*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG n = InterlockedDecrement(&refs_);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        if (n) *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

private:
    LONG refs_ = 1;
};

// The class factory of CORVANE_CLASS_ID making Object (a CorvaneComObject); one static
// instance per server, never freed. made counts the objects handed out.
template <class Object>
class CorvaneClassFactory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IClassFactory)) return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* object = new Object;
        const HRESULT status = object->QueryInterface(iid, out);
        object->Release();
        if (SUCCEEDED(status)) InterlockedIncrement(&made);
        return status;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    // What DllGetClassObject answers: this factory for CORVANE_CLASS_ID.
    HRESULT getClassObject(REFCLSID clsid, REFIID iid, void** out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        static const GUID own = corvaneIdentifier(CORVANE_CLASS_ID);
        if (!IsEqualGUID(clsid, own)) return CLASS_E_CLASSNOTAVAILABLE;
        return QueryInterface(iid, out);
    }

    LONG made = 0;
};
#endif
