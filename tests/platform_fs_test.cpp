// The file-system layer on both builds: disk paths in the platform's form, names as
// code page 1252 bytes on Windows, and the create/replace/delete rules.
#include <gtest/gtest.h>

#include <filesystem>

#include "errors.h"
#include "fs.h"
#include "temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Makes dir the current directory for the life of the object.
class InDirectory {
public:
    explicit InDirectory(const std::string& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InDirectory() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

}  // namespace

TEST(PlatformFs, NativePathUsesThePlatformSeparator) {
    struct Case {
        const char* written;  // as the programs show it on Windows
        const char* elsewhere;
    };
    const Case cases[] = {
        {".\\data", "./data"},
        {".\\data\\Attrib", "./data/Attrib"},
        {".\\data\\art\\fx\\", "./data/art/fx/"},
        {"C:\\g\\a.sga.debug.txt", "C:/g/a.sga.debug.txt"},
        {"C:\\HW2_Extracted\\ship\\a.ship", "C:/HW2_Extracted/ship/a.ship"},
        {"data", "data"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::nativePath(c.written), kWindows ? c.written : c.elsewhere) << c.written;
    EXPECT_EQ(platform::kPathSeparator, kWindows ? '\\' : '/');
}

TEST(PlatformFs, DataDirectoryBelowTheCurrentDirectory) {
    TempDir dir;
    InDirectory in(dir.path());
    const std::string data = platform::nativePath(".\\data");
    const std::string attrib = platform::nativePath(".\\data\\Attrib");
    EXPECT_FALSE(platform::directoryExists(data));
    EXPECT_THROW(platform::createDirectory(attrib), platform::IoError);  // parent missing
    platform::createDirectory(data);
    platform::createDirectory(data);  // already there: nothing to do
    platform::createDirectory(attrib);
    EXPECT_TRUE(platform::directoryExists(dir.path() + platform::kPathSeparator + "data" +
                                          platform::kPathSeparator + "Attrib"));
    EXPECT_FALSE(platform::fileExists(attrib));

    const std::string file = platform::nativePath(".\\data\\Attrib\\a.txt");
    platform::OutputFile out(file);
    out.writeLine("one");
    out.close();
    EXPECT_TRUE(platform::fileExists(file));
    EXPECT_FALSE(platform::directoryExists(file));
    EXPECT_EQ(platform::fileSize(file), 5);  // the line and CR LF
    const platform::FileFacts facts = platform::fileFacts(file);
    EXPECT_EQ(facts.Size, 5);
    EXPECT_EQ(facts.ModificationTime, platform::modificationTime(file));
    try {
        platform::createDirectory(file);
        ADD_FAILURE() << "a directory over a file";
    } catch (const platform::IoError& e) {
        EXPECT_EQ(e.path(), file);
    }
    EXPECT_THROW(platform::deleteFileIfExists(data), platform::IoError);  // a directory
    EXPECT_THROW(platform::fileSize(data), platform::IoError);
    EXPECT_THROW(platform::fileFacts(data), platform::IoError);
    EXPECT_THROW(platform::InputFile{data}, platform::IoError);
}

TEST(PlatformFs, NamesAreCodePage1252Bytes) {
    TempDir dir;
    // "café €œ.txt" in code page 1252: bytes 80 to 9F are where it differs from Latin-1.
    const std::string name = "caf\xe9 \x80\x9c.txt";
    const std::string path = dir.path() + platform::kPathSeparator + name;
    {
        platform::OutputFile out(path);
        out.write("12345");
        out.close();
    }
    EXPECT_TRUE(platform::fileExists(path));
    EXPECT_EQ(platform::fileSize(path), 5);
    platform::InputFile in(path);
    EXPECT_EQ(in.size(), 5);
    char two[2];
    in.readAt(3, two, 2);
    EXPECT_EQ(std::string(two, 2), "45");
#ifdef _WIN32
    // On disk the name holds the characters the code page gives those bytes.
    WIN32_FIND_DATAW found;
    const std::wstring pattern = std::filesystem::path(dir.path()).wstring() + L"\\caf*";
    HANDLE h = FindFirstFileW(pattern.c_str(), &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FindClose(h);
    EXPECT_EQ(std::wstring(found.cFileName), L"caf\u00e9 \u20ac\u0153.txt");
#endif
}

TEST(PlatformFs, LetterCaseOfNames) {
    TempDir dir;
    const std::string lower = dir.path() + platform::kPathSeparator + "msinfo32.exe";
    const std::string upper = dir.path() + platform::kPathSeparator + "MSINFO32.EXE";
    platform::OutputFile(lower).close();
    // Windows finds a file whatever the case of its name; other systems do not.
    EXPECT_EQ(platform::fileExists(upper), kWindows);
    EXPECT_TRUE(platform::fileExists(lower));
    platform::createDirectory(dir.path() + platform::kPathSeparator + "Data");
    EXPECT_EQ(platform::directoryExists(dir.path() + platform::kPathSeparator + "DATA"), kWindows);
}

TEST(PlatformFs, ReplaceAndDelete) {
    TempDir dir;
    const std::string from = dir.file("new.tmp"), to = dir.file("old.txt");
    writeFileBytes(from, "new");
    writeFileBytes(to, "the older and longer contents");
    platform::replaceFile(from, to);
    EXPECT_EQ(readFileBytes(to), "new");
    EXPECT_FALSE(platform::fileExists(from));
    EXPECT_THROW(platform::replaceFile(from, to), platform::IoError);  // nothing to move
    EXPECT_EQ(readFileBytes(to), "new");
    platform::deleteFileIfExists(to);
    EXPECT_FALSE(platform::fileExists(to));
    platform::deleteFileIfExists(to);  // gone already: nothing to do
    EXPECT_THROW(platform::fileSize(to), platform::IoError);
    EXPECT_THROW(platform::fileFacts(to), platform::IoError);
    EXPECT_THROW(platform::InputFile{to}, platform::IoError);
}
