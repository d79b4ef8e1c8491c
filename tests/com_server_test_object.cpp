// A small COM in-process server for the Windows object-creation tests: the decompiler
// class and its dispatch interface, recording every call instead of decompiling.
#include <objbase.h>
#include <windows.h>

#include <string>

#include "corvane_com.h"
#include "corvane_interface.h"

namespace {

std::string record;  // one "path|reserved1|reserved2" line per call
LONG objectsMade = 0;
LONG liveObjects = 0;

GUID identifier(const char* text) {
    GUID g{};
    std::wstring w(text, text + std::char_traits<char>::length(text));
    CLSIDFromString(w.c_str(), &g);
    return g;
}

const GUID& decompilerClass() {
    static const GUID g = identifier(CORVANE_CLASS_ID);
    return g;
}

const GUID& decompilerInterface() {
    static const GUID g = identifier(CORVANE_INTERFACE_ID);
    return g;
}

class TestDecompiler : public ICorvaneDecompiler {
public:
    TestDecompiler() { InterlockedIncrement(&liveObjects); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDispatch) || IsEqualGUID(iid, decompilerInterface())) {
            *out = static_cast<ICorvaneDecompiler*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0) {
            InterlockedDecrement(&liveObjects);
            delete this;
        }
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

    HRESULT STDMETHODCALLTYPE DecompileScript(BSTR path, LONG reserved1, LONG reserved2, SHORT* result) override {
        if (!path || !result) return E_INVALIDARG;
        const int n = static_cast<int>(SysStringLen(path));
        std::string ansi(static_cast<std::size_t>(WideCharToMultiByte(CP_ACP, 0, path, n, nullptr, 0, nullptr, nullptr)), '\0');
        WideCharToMultiByte(CP_ACP, 0, path, n, ansi.data(), static_cast<int>(ansi.size()), nullptr, nullptr);
        record += ansi + "|" + std::to_string(reserved1) + "|" + std::to_string(reserved2) + "\n";
        *result = 0x40;
        return S_OK;
    }

private:
    LONG refs_ = 1;
};

class Factory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // static: never freed
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* object = new TestDecompiler;
        HRESULT status = object->QueryInterface(iid, out);
        object->Release();
        if (SUCCEEDED(status)) InterlockedIncrement(&objectsMade);
        return status;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory factory;

}  // namespace

extern "C" {

HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualGUID(clsid, decompilerClass())) return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(iid, out);
}

HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }

// For the tests: the calls so far, and how many objects were made and are alive.
const char* TestServerRecord() { return record.c_str(); }
LONG TestServerObjectsMade() { return objectsMade; }
LONG TestServerLiveObjects() { return liveObjects; }
}
