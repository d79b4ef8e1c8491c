// Windows: the decompiler created by its class identifier through COM, from a small
// in-process server registered for the user during a test (and removed after it), and
// registration-free from the server library beside the program.
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <string>

#include "com.h"
#include "corvane_com.h"
#include "corvane_interface.h"
#include "decompiler_binding.h"
#include "env_var.h"
#include "failing_scripts.h"
#include "temp_dir.h"

namespace com = platform::com;

namespace {

const char* const kServer = "TestCorvaneServer.dll";
const std::string kClassesPrefix = "Software\\Classes\\";
const std::string kClassKey = kClassesPrefix + "CLSID\\" + CORVANE_CLASS_ID;

// The server library's own view of what it was asked, read through its exports.
std::string serverRecord() {
    HMODULE h = GetModuleHandleA(kServer);
    if (!h) return "(not loaded)";
    auto f = reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(h, "TestServerRecord")));
    return f ? f() : "(no record)";
}

LONG serverCount(const char* name) {
    HMODULE h = GetModuleHandleA(kServer);
    auto f = h ? reinterpret_cast<LONG (*)()>(reinterpret_cast<void*>(GetProcAddress(h, name))) : nullptr;
    return f ? f() : -1;
}

BSTR bstr(const wchar_t* text) { return SysAllocString(text); }

// Calls DecompileScript by its slot in the function table, as a caller that knows the
// interface only by its layout would.
HRESULT callBySlot(void* object, const wchar_t* path, LONG a, LONG b, SHORT* result) {
    using Method = HRESULT(STDMETHODCALLTYPE*)(void*, BSTR, LONG, LONG, SHORT*);
    void** table = *static_cast<void***>(object);
    BSTR text = bstr(path);
    HRESULT status = reinterpret_cast<Method>(table[kCorvaneDecompileScriptSlot])(object, text, a, b, result);
    SysFreeString(text);
    return status;
}

class ComWindows : public ::testing::Test {
protected:
    void TearDown() override { unregister(); }

    // Registers the test server as the decompiler class for the current user. Where the
    // classes root does not show the user's classes (Wine keeps it apart), the server
    // is registered in the classes root itself as well.
    void registerServer() {
        writeServerKey(HKEY_CURRENT_USER, kClassKey);
        HKEY seen = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kClassKey.substr(kClassesPrefix.size()).c_str(), 0, KEY_READ, &seen) ==
            ERROR_SUCCESS) {
            RegCloseKey(seen);
            return;
        }
        writeServerKey(HKEY_CLASSES_ROOT, kClassKey.substr(kClassesPrefix.size()));
        registeredInRoot_ = true;
    }

    void unregister() {
        RegDeleteTreeA(HKEY_CURRENT_USER, kClassKey.c_str());
        if (registeredInRoot_) RegDeleteTreeA(HKEY_CLASSES_ROOT, kClassKey.substr(kClassesPrefix.size()).c_str());
        registeredInRoot_ = false;
    }

private:
    static void writeServerKey(HKEY root, const std::string& classKey) {
        const std::string dll = com::executableDirectory() + "\\" + kServer;
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(root, (classKey + "\\InprocServer32").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                       static_cast<DWORD>(dll.size() + 1));
        const char model[] = "Apartment";
        RegSetValueExA(key, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(model), sizeof model);
        RegCloseKey(key);
    }

    bool registeredInRoot_ = false;
};

TEST_F(ComWindows, ARegisteredClassIsMadeByItsServerAndCalledInTheFirstSlotAfterIDispatch) {
    registerServer();
    const LONG before = serverCount("TestServerObjectsMade");
    // The library named does not exist: a registered class needs none.
    void* object = com::createComObject("NoSuchLibrary.dll", CORVANE_CLASS_ID, CORVANE_INTERFACE_ID);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(serverCount("TestServerObjectsMade"), (before < 0 ? 0 : before) + 1);
    SHORT result = 0;
    EXPECT_EQ(callBySlot(object, L"C:\\HW2_Extracted\\ship\\hgn_scout.ship", -1, 0, &result), S_OK);
    EXPECT_EQ(result, 0x40);
    EXPECT_NE(serverRecord().find("C:\\HW2_Extracted\\ship\\hgn_scout.ship|-1|0\n"), std::string::npos)
        << serverRecord();
    IDispatch* dispatch = nullptr;
    EXPECT_EQ(static_cast<IUnknown*>(object)->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    if (dispatch) dispatch->Release();
}

TEST_F(ComWindows, TheBindingHandsEachPathOverAsListedInItsAnsiText) {
    registerServer();
    auto decompiler = mirelund::createCorvaneDecompiler("NoSuchLibrary.dll");
    ASSERT_TRUE(decompiler);
    const std::string paths[] = {"C:\\HW2_Extracted\\caf\xe9\\a.ship", "C:\\HW2_Extracted\\b.wepn",
                                 "relative\\with space\\c.lua"};
    for (const std::string& p : paths) {
        std::int16_t result = 0;
        EXPECT_EQ(decompiler->DecompileScript(p, -1, 0, result), 0) << p;
        EXPECT_EQ(result, 0x40);
        EXPECT_NE(serverRecord().find(p + "|-1|0\n"), std::string::npos) << serverRecord();
    }
}

TEST_F(ComWindows, AnUnregisteredClassIsMadeFromTheLibraryBesideTheProgram) {
    unregister();
    void* object = com::createComObject(kServer, CORVANE_CLASS_ID, CORVANE_INTERFACE_ID);
    ASSERT_NE(object, nullptr);
    SHORT result = 0;
    EXPECT_EQ(callBySlot(object, L"D:\\x.ship", -1, 0, &result), S_OK);
    EXPECT_NE(serverRecord().find("D:\\x.ship|-1|0\n"), std::string::npos) << serverRecord();
    // Identifiers compare without regard to case.
    EXPECT_NE(com::createComObject(kServer, "{58f5c228-d005-40ac-b078-3fe9c22db809}", CORVANE_INTERFACE_ID), nullptr);
}

TEST_F(ComWindows, TheDecompilerLibraryIsAnInProcessServerOfTheClass) {
    unregister();
    void* object = com::createComObject(CORVANE_LIBRARY_FILE, CORVANE_CLASS_ID, CORVANE_INTERFACE_ID);
    ASSERT_NE(object, nullptr);
    SHORT result = 7;
    // A file that is not there is no chunk that could be read.
    EXPECT_EQ(callBySlot(object, L"C:\\no such folder\\x.ship", -1, 0, &result), CORVANE_E_READ);
    EXPECT_EQ(result, CORVANE_RESULT_IO_ERROR);
    EXPECT_EQ(callBySlot(object, nullptr, -1, 0, &result), CORVANE_E_INVALIDARG);
    // The binding takes the same road.
    std::int16_t r = 7;
    EXPECT_EQ(mirelund::createCorvaneDecompiler()->DecompileScript("C:\\no such folder\\x.ship", -1, 0, r),
              CORVANE_E_READ);
    EXPECT_EQ(r, CORVANE_RESULT_IO_ERROR);
}

TEST_F(ComWindows, ABatchThroughComDecompilesARealScriptBesideItself) {
    unregister();
    TempDir dir;
    const std::string script = dir.file("caf\xe9 scout.ship");  // a code page 1252 name with a space
    writeFileBytes(script, readFileBytes(std::string(CORVANE_CORPUS_DIR) + "/01_assign.luac"));
    auto decompiler = mirelund::createCorvaneDecompiler();
    std::int16_t result = -1;
    EXPECT_EQ(decompiler->DecompileScript(script, -1, 0, result), CORVANE_S_OK);
    EXPECT_EQ(result, CORVANE_RESULT_OK);
    EXPECT_NE(readFileBytes(script + ".lua").find("\nlocal x = 42\n"), std::string::npos)
        << readFileBytes(script + ".lua");
}

// Mirelund's calls into the library, where corvane.exe beside it is one that crashes,
// overflows its stack or spins on request: each such script fails alone, and the
// program calling goes on to decompile the next.
TEST_F(ComWindows, AScriptThatCrashesTheDecompilerProgramFailsAloneAndTheCallerGoesOn) {
    unregister();
    TempDir folder, scripts;
    const std::string library = folder.file("CorvaneBesideAFailingProgram.dll");
    ASSERT_TRUE(CopyFileA((com::executableDirectory() + "\\Corvane.dll").c_str(), library.c_str(), TRUE));
    ASSERT_TRUE(CopyFileA((com::executableDirectory() + "\\" + FAILING_CHILD).c_str(),
                          folder.file("corvane.exe").c_str(), TRUE));
    EnvVar command(CORVANE_COMMAND_VARIABLE, nullptr);
    EnvVar limit(CORVANE_TIME_LIMIT_VARIABLE, "1");
    auto decompiler = mirelund::createCorvaneDecompiler(library);
    ASSERT_TRUE(decompiler);
    expectFailingScriptsFailAlone(scripts, [&](const std::string& path, std::int16_t& result) {
        return decompiler->DecompileScript(path, -1, 0, result);
    });
}

struct FailureCase {
    const char* Name;
    bool Registered;
    const char* Library;
    const char* Class;
    const char* Interface;
    com::ComError::Kind Kind;
    std::int32_t Status;
};

class ComWindowsFailure : public ComWindows, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ComWindowsFailure, IsAComErrorNamingTheLibrary) {
    const FailureCase& c = GetParam();
    if (c.Registered) registerServer();
    try {
        com::createComObject(c.Library, c.Class, c.Interface);
        FAIL() << "no error";
    } catch (const com::ComError& e) {
        EXPECT_EQ(e.kind(), c.Kind) << e.what();
        EXPECT_EQ(e.status(), c.Status) << e.what();
        EXPECT_EQ(e.library(), c.Library);
        EXPECT_NE(std::string(e.what()).find(c.Library), std::string::npos) << e.what();
    }
}

const char* const kOtherInterface = "{0C0FFEE0-1234-4321-ABCD-00000000ADD0}";

INSTANTIATE_TEST_SUITE_P(
    Cases, ComWindowsFailure,
    ::testing::Values(
        FailureCase{"registeredWrongInterface", true, "NoSuchLibrary.dll", CORVANE_CLASS_ID, kOtherInterface,
                    com::ComError::Kind::ObjectNotCreated, static_cast<std::int32_t>(E_NOINTERFACE)},
        FailureCase{"freeWrongInterface", false, kServer, CORVANE_CLASS_ID, kOtherInterface,
                    com::ComError::Kind::ObjectNotCreated, static_cast<std::int32_t>(E_NOINTERFACE)},
        FailureCase{"freeOtherClass", false, kServer, "{00000000-0000-0000-0000-0000000000C1}", CORVANE_INTERFACE_ID,
                    com::ComError::Kind::ObjectNotCreated, static_cast<std::int32_t>(CLASS_E_CLASSNOTAVAILABLE)},
        FailureCase{"missingLibrary", false, "NoSuchLibrary.dll", CORVANE_CLASS_ID, CORVANE_INTERFACE_ID,
                    com::ComError::Kind::LibraryNotLoaded, 0},
        FailureCase{"libraryWithoutClassFactory", false, "libcom_test_object.dll", CORVANE_CLASS_ID,
                    CORVANE_INTERFACE_ID, com::ComError::Kind::EntryPointMissing, 0},
        FailureCase{"notAnIdentifier", false, kServer, "58F5C228", CORVANE_INTERFACE_ID,
                    com::ComError::Kind::ObjectNotCreated, com::kStatusInvalidArgument}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
