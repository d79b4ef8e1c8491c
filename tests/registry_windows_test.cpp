// Windows: the registry look-up against the real registry. Each test writes its values
// below a key of its own under HKEY_CURRENT_USER (and, where the user may, under
// HKEY_LOCAL_MACHINE, the root the About box reads) and removes the key afterwards.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "registry.h"

namespace reg = platform::registry;

namespace {

// Gives each test a fresh key and an open handle through which set and setNumber write. The
// process id keeps test processes running at once apart, but tests within one process reuse the
// same name, so each must remove its key before the next begins.
class RegistryWindows : public ::testing::Test {
protected:
    void SetUp() override {
        keyName_ = "Software\\TarrockRegistryTest-" + std::to_string(GetCurrentProcessId());
        // The handle is opened for writing alone; the look-ups under test open the key again by
        // its name. If creation fails, the test body is skipped but TearDown still runs, which is
        // why key_ starts as null and is tested there.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, keyName_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key_,
                                  nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        // Closed before the delete, because Windows keeps a deleted key until its last handle is
        // closed.
        if (key_) RegCloseKey(key_);
        RegDeleteTreeA(HKEY_CURRENT_USER, keyName_.c_str());
    }

    // Stores exactly the bytes given and adds no terminator, so callers put the NUL into the
    // string themselves. A failed ASSERT_EQ leaves just this helper, and the calling test goes on.
    void set(const char* name, DWORD type, const std::string& bytes) {
        ASSERT_EQ(RegSetValueExA(key_, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }
    void setNumber(const char* name, DWORD value) {
        ASSERT_EQ(RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
                  ERROR_SUCCESS);
    }

    std::string keyName_;
    HKEY key_ = nullptr;
};

struct ValueCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* Title;
    DWORD Type;
    std::string Bytes;               // as written by the test
    // When set, Type and Bytes are ignored, even for zero: the test asks whether the optional
    // holds a value, not what the value is.
    std::optional<DWORD> Number;     // written as REG_DWORD instead
    bool Result;
    std::string KeyVal;              // "before" when the value leaves it alone
};

// Uses WithParamInterface because the fixture already derives from ::testing::Test; TestWithParam
// would bring in a second copy of that base.
class RegistryValue : public RegistryWindows, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(RegistryValue, ReadsOneValueAsText) {
    const ValueCase& c = GetParam();
    if (c.Number) setNumber("V", *c.Number);
    else set("V", c.Type, c.Bytes);
    // A starting text that no look-up produces, so that a value left alone can be told from one
    // that was emptied.
    std::string keyVal = "before";
    EXPECT_EQ(reg::getKeyValue(reg::kCurrentUser, keyName_, "V", keyVal), c.Result);
    EXPECT_EQ(keyVal, c.KeyVal);
}

// 1023 characters and a NUL make 1024 bytes and still read whole, while 1101 bytes fail and empty
// the text. A value of another type returns true yet leaves the text as it was, so true alone does
// not mean that text was read.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryValue,
    ::testing::Values(
        ValueCase{"Text", REG_SZ, std::string("C:\\WINDOWS\\system32\\msinfo32.exe\0", 34), {}, true,
                  "C:\\WINDOWS\\system32\\msinfo32.exe"},
        ValueCase{"TextCutAtFirstNul", REG_SZ, std::string("abc\0def\0", 8), {}, true, "abc"},
        ValueCase{"EmptyText", REG_SZ, std::string(1, '\0'), {}, true, ""},
        ValueCase{"TextOfTheWholeBuffer", REG_SZ, std::string(1023, 'a') + '\0', {}, true, std::string(1023, 'a')},
        ValueCase{"TextTooLongForTheBuffer", REG_SZ, std::string(1100, 'a') + '\0', {}, false, ""},
        // Type 4: the number's own digits, read from its little-endian bytes.
        ValueCase{"Number", REG_DWORD, {}, 0x1000A, true, "&h1000A"},
        ValueCase{"NumberZero", REG_DWORD, {}, 0, true, "&h0"},
        ValueCase{"NumberWithEveryByte", REG_DWORD, {}, 0x12345678, true, "&h12345678"},
        ValueCase{"NumberAllOnes", REG_DWORD, {}, 0xFFFFFFFF, true, "&hFFFFFFFF"},
        ValueCase{"NumberWithAZeroLowByte", REG_DWORD, {}, 0x100, true, "&h100"},
        ValueCase{"ExpandableTextIsAnotherType", REG_EXPAND_SZ, std::string("%SystemRoot%\0", 13), {}, true,
                  "before"},
        ValueCase{"BinaryIsAnotherType", REG_BINARY, std::string("\x01\x02", 2), {}, true, "before"}),
    [](const auto& info) { return std::string(info.param.Title); });

TEST_F(RegistryWindows, MissingKeyOrValueEmptiesTheText) {
    set("Present", REG_SZ, std::string("x\0", 2));
    std::string keyVal = "before";
    EXPECT_FALSE(reg::getKeyValue(reg::kCurrentUser, keyName_, "Absent", keyVal));
    EXPECT_EQ(keyVal, "");
    keyVal = "before";
    EXPECT_FALSE(reg::getKeyValue(reg::kCurrentUser, keyName_ + "\\NoSuchKey", "Present", keyVal));
    EXPECT_EQ(keyVal, "");
    // Key paths and value names compare without regard to case.
    EXPECT_TRUE(reg::getKeyValue(reg::kCurrentUser, "SOFTWARE\\tarrockregistrytest-" +
                                                        std::to_string(GetCurrentProcessId()),
                                 "PRESENT", keyVal));
    EXPECT_EQ(keyVal, "x");
}

TEST_F(RegistryWindows, TextsComeInTheAnsiCodePage) {
    const wchar_t text[] = L"C:\\Caf\u00e9\\\u20ac.exe";
    // The wide call stores UTF-16, so the conversion to the code page has to happen on reading;
    // sizeof counts bytes and includes the closing NUL.
    ASSERT_EQ(RegSetValueExW(key_, L"W", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
    std::string keyVal;
    // The expected bytes, E9 for é and 80 for €, hold only for code page 1252, so the test stops
    // here under another one.
    ASSERT_EQ(GetACP(), 1252u);
    EXPECT_TRUE(reg::getKeyValue(reg::kCurrentUser, keyName_, "W", keyVal));
    EXPECT_EQ(keyVal, "C:\\Caf\xe9\\\x80.exe");
}

TEST_F(RegistryWindows, TheCallsReportTheSystemsCodes) {
    set("Long", REG_SZ, std::string(40, 'z') + '\0');
    reg::KeyHandle key = 0;
    ASSERT_EQ(reg::openKey(reg::kCurrentUser, keyName_, 0, reg::kAccessRead, key), reg::kSuccess);
    unsigned char small[8];
    std::uint32_t size = sizeof small, type = 0;
    EXPECT_EQ(reg::queryValue(key, "Long", type, small, size), reg::kMoreData);
    // The failed call still reports the size needed: 40 letters and the NUL.
    EXPECT_EQ(size, 41u);
    unsigned char big[64];
    size = sizeof big;
    EXPECT_EQ(reg::queryValue(key, "Long", type, big, size), reg::kSuccess);
    EXPECT_EQ(type, reg::kTypeString);
    EXPECT_EQ(size, 41u);
    // The size is both input and output: the last call left 41 in it, so it must be set to the
    // buffer's capacity again.
    size = sizeof big;
    EXPECT_EQ(reg::queryValue(key, "Absent", type, big, size), reg::kNotFound);
    EXPECT_EQ(reg::closeKey(key), reg::kSuccess);
    EXPECT_EQ(reg::openKey(reg::kCurrentUser, keyName_ + "\\Absent", 0, reg::kAccessRead, key), reg::kNotFound);
}

TEST_F(RegistryWindows, TheStoreAnswersInsteadOnlyWhileATestAsksForIt) {
    set("V", REG_SZ, std::string("real\0", 5));
    reg::clearStore();
    // Uses the same key and value name as the real entry, so only the useStore switch decides
    // which text comes back.
    reg::setStoreValue(reg::kCurrentUser, keyName_, "V", reg::kTypeString, std::string("stored\0", 7));
    std::string keyVal;
    reg::useStore(true);
    EXPECT_TRUE(reg::getKeyValue(reg::kCurrentUser, keyName_, "V", keyVal));
    EXPECT_EQ(keyVal, "stored");
    // The switch outlives the call, so it has to be turned off before the real registry can answer
    // again.
    reg::useStore(false);
    EXPECT_TRUE(reg::getKeyValue(reg::kCurrentUser, keyName_, "V", keyVal));
    EXPECT_EQ(keyVal, "real");
    reg::clearStore();
}

TEST_F(RegistryWindows, TheAboutBoxLookUpsBelowTheLocalMachine) {
    // The About box reads HKEY_LOCAL_MACHINE; a test key there needs the right to write it.
    const std::string local = "SOFTWARE\\TarrockRegistryTest-" + std::to_string(GetCurrentProcessId()) +
                              "\\Shared Tools\\MSINFO";
    HKEY k = nullptr;
    // Creates the missing keys along the path too. On failure nothing was made, so the skip leaves
    // nothing to remove.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, local.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
        GTEST_SKIP() << "no right to write below HKEY_LOCAL_MACHINE";
    const std::string path = "C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo\\msinfo32.exe";
    RegSetValueExA(k, "PATH", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()), static_cast<DWORD>(path.size() + 1));
    RegCloseKey(k);
    std::string keyVal;
    EXPECT_TRUE(reg::getKeyValue(reg::kLocalMachine, local, "PATH", keyVal));
    EXPECT_EQ(keyVal, path);
    // Deletes from the key named after the process, two levels above the one written, so that the
    // keys created on the way go as well.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\TarrockRegistryTest-" + std::to_string(GetCurrentProcessId())).c_str());
    EXPECT_FALSE(reg::getKeyValue(reg::kLocalMachine, local, "PATH", keyVal));
}

}  // namespace
