// A small COM in-process server for the Windows object-creation tests: the decompiler
// class and its dispatch interface, recording every call instead of decompiling.
#include <string>

#include "corvane_com.h"

namespace {

std::string record;  // one "path|reserved1|reserved2" line per call

class TestDecompiler : public CorvaneComObject {
public:
    HRESULT STDMETHODCALLTYPE DecompileScript(BSTR path, LONG reserved1, LONG reserved2, SHORT* result) override {
        if (!path || !result) return E_INVALIDARG;
        record += corvaneAnsiText(path) + "|" + std::to_string(reserved1) + "|" + std::to_string(reserved2) + "\n";
        *result = 0x40;
        return S_OK;
    }
};

CorvaneClassFactory<TestDecompiler> factory;

}  // namespace

extern "C" {

HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    return factory.getClassObject(clsid, iid, out);
}

HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }

// For the tests: the calls so far, and how many objects were made.
const char* TestServerRecord() { return record.c_str(); }
LONG TestServerObjectsMade() { return factory.made; }
}
