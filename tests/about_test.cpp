/*
 * Tests the About box: its controls and texts, its single instance, the ways it closes, and how
 * its System Info button finds a program to start. The fixture swaps the registry for an in-memory
 * store and replaces message boxes and program starts with hooks that record what was asked.
 * Parameterised tests fill the store and PATH, click the button or call GetKeyValue, then compare
 * the recorded starts, messages and registry queries with the case. TearDown removes the box, the
 * hooks and the stored values, so each test starts clean.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "frm_about.h"
#include "message_box.h"
#include "program_start.h"
#include "registry.h"
#include "temp_dir.h"

namespace reg = platform::registry;

namespace {

const char* const kMsinfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const char* const kLocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";

// Answers message boxes and program starts, and empties the registry store.
class AboutTest : public ::testing::Test {
protected:
    std::vector<QString> Messages;
    std::vector<QString> Starts;
    bool StartsSucceed = true;
    // Read when the fixture is constructed, before a test body replaces PATH; TearDown puts it
    // back.
    QByteArray savedPath = qgetenv("PATH");

    void SetUp() override {
        reg::clearStore();
        reg::useStore(true);
        // Answering at once keeps a message box from blocking the test. Title and text are joined
        // by "|" so one string comparison checks both.
        platform::ui::setMessageBoxHook([this](const platform::ui::MessageBoxRequest& r) {
            Messages.push_back(r.Title + "|" + r.Text);
            return platform::ui::MessageAnswer::Ok;
        });
        platform::ui::setStartProgramHook([this](const QString& path) {
            // The path is recorded before the outcome is decided, so failed attempts are listed in
            // Starts as well.
            Starts.push_back(path);
            return StartsSucceed && QFileInfo::exists(path);
        });
    }
    void TearDown() override {
        // A test may leave its box open, and the box is shared through openInstance(), so it would
        // carry over into the next test.
        if (frmAbout* box = frmAbout::openInstance()) delete box;
        // The hooks capture this fixture's pointer and must be gone before the fixture is
        // destroyed.
        platform::ui::setMessageBoxHook({});
        platform::ui::setStartProgramHook({});
        reg::clearStore();
        qputenv("PATH", savedPath);
    }
};

// The start hook only looks at whether the file exists, so the script's content is not run; the
// execute permission lets a search of PATH accept it.
void makeExecutable(const std::string& path) {
    writeFileBytes(path, "#!/bin/sh\n");
    QFile::setPermissions(QString::fromStdString(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Lets the deferred deletion of a closed box happen.
void settle() {
    // processEvents() does not deliver deferred deletions by itself, so they are sent explicitly
    // first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace

// What the registry store and the PATH hold, and what System Info then does.
struct SysInfoCase {
    const char* Title;
    std::optional<std::string> MsinfoPath;  // "DIR" stands for the test directory
    std::optional<std::string> Location;
    bool MsinfoInLocation;
    bool ProgramOnPath;
    bool StartsSucceed;
    std::vector<std::string> ExpectedStarts;  // "DIR" as above
    bool ExpectMessage;
    std::vector<std::string> ExpectedQueries;
};

// Makes the test framework print the case's title on failure instead of the bytes of the struct.
void PrintTo(const SysInfoCase& c, std::ostream* os) { *os << c.Title; }

class SysInfoLookUp : public AboutTest, public ::testing::WithParamInterface<SysInfoCase> {};

TEST_P(SysInfoLookUp, FollowsTheRegistryThenThePath) {
    const SysInfoCase& c = GetParam();
    TempDir dir;
    // Replaces the first "DIR" with the temporary directory, so "DIR/gone.exe" becomes a path in
    // it to a file that was never made.
    auto expand = [&](std::string s) {
        if (auto at = s.find("DIR"); at != std::string::npos) s.replace(at, 3, dir.path());
        return s;
    };
    // The first key always exists; without MsinfoPath it lacks the "PATH" value.
    if (c.MsinfoPath) {
        // The extra '\0' stores the text with its terminator, the usual form of a registry string.
        reg::setStoreValue(reg::kLocalMachine, kMsinfoKey, "PATH", reg::kTypeString, expand(*c.MsinfoPath) + '\0');
    } else {
        reg::setStoreValue(reg::kLocalMachine, kMsinfoKey, "Other", reg::kTypeString, std::string("x\0", 2));
    }
    if (c.Location)
        reg::setStoreValue(reg::kLocalMachine, kLocationKey, "MSINFO", reg::kTypeString, expand(*c.Location) + '\0');
    if (c.MsinfoInLocation) makeExecutable(dir.file("MSINFO32.EXE"));
    // Present in every case, so a start of existing.exe can succeed while gone.exe cannot.
    makeExecutable(dir.file("existing.exe"));
    TempDir bin;
    if (c.ProgramOnPath) makeExecutable(bin.file(frmAbout::kSysInfoProgram));
    // PATH holds only this directory, separate from the one the registry values point to, so a
    // program installed on the machine cannot affect the result.
    qputenv("PATH", QByteArray::fromStdString(bin.path()));
    StartsSucceed = c.StartsSucceed;

    frmAbout* box = frmAbout::ShowAbout();
    // click() runs the button's handler before returning, so the recorded lists are complete on
    // the next line.
    box->cmdSysInfo->click();

    std::vector<std::string> starts;
    for (const QString& s : Starts) starts.push_back(s.toStdString());
    std::vector<std::string> expected;
    // The word "PATH" stands for the program in the bin directory, whose name is known only at run
    // time.
    for (const std::string& s : c.ExpectedStarts)
        expected.push_back(s == "PATH" ? bin.file(frmAbout::kSysInfoProgram) : expand(s));
    EXPECT_EQ(starts, expected);
    std::vector<std::string> expectedMessages;
    if (c.ExpectMessage) expectedMessages.push_back("Tarrock|System Information Is Unavailable At This Time");
    std::vector<std::string> messages;
    for (const QString& m : Messages) messages.push_back(m.toStdString());
    EXPECT_EQ(messages, expectedMessages);
    // The exact list is compared, so reading the second value when the first was enough fails the
    // test, as does reading them in the other order.
    EXPECT_EQ(reg::storeQueries(), c.ExpectedQueries);
    EXPECT_EQ(reg::storeOpenKeys(), 0);
    EXPECT_TRUE(box->isVisible());  // the box stays open
}

namespace {
const std::string kQueryPath = std::string(kMsinfoKey) + "\\PATH";
const std::string kQueryLocation = std::string(kLocationKey) + "\\MSINFO";
}  // namespace

// Registry values take precedence over PATH even when they lead nowhere: SecondValueWithoutProgram
// has the program on PATH, yet expects no start and a message. FirstValueMissingProgram expects
// both a recorded start and a message, because the hook notes the attempt and then reports
// failure. Titles become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SysInfoLookUp,
    ::testing::Values(
        SysInfoCase{"NothingAnywhere", {}, {}, false, false, true, {}, true, {kQueryPath}},
        SysInfoCase{"FirstValueStarts", "DIR/existing.exe", "DIR", true, true, true, {"DIR/existing.exe"}, false,
                    {kQueryPath}},
        // The first value wins even when its program is gone; the second is not read.
        SysInfoCase{"FirstValueMissingProgram", "DIR/gone.exe", "DIR", true, true, true, {"DIR/gone.exe"}, true,
                    {kQueryPath}},
        SysInfoCase{"SecondValueWithProgram", {}, "DIR", true, true, true, {"DIR/MSINFO32.EXE"}, false,
                    {kQueryPath, kQueryLocation}},
        SysInfoCase{"SecondValueWithoutProgram", {}, "DIR", false, true, true, {}, true,
                    {kQueryPath, kQueryLocation}},
        SysInfoCase{"ProgramFailsToStart", {}, "DIR", true, false, false, {"DIR/MSINFO32.EXE"}, true,
                    {kQueryPath, kQueryLocation}}
#ifndef _WIN32
        ,
        SysInfoCase{"ProgramOnThePath", {}, {}, false, true, true, {"PATH"}, false, {kQueryPath}},
        SysInfoCase{"ProgramOnThePathFailsToStart", {}, {}, false, true, false, {"PATH"}, true, {kQueryPath}}
#endif
        ),
    [](const auto& info) { return std::string(info.param.Title); });

// One stored value and what GetKeyValue should make of it. Without Data the value is absent, and
// KeyExists decides whether its key is there at all.
struct KeyValueCase {
    const char* Title;
    bool KeyExists;
    std::uint32_t Type;
    std::optional<std::string> Data;
    bool Result;
    std::string KeyVal;
};

void PrintTo(const KeyValueCase& c, std::ostream* os) { *os << c.Title; }

class GetKeyValueCases : public AboutTest, public ::testing::WithParamInterface<KeyValueCase> {};

TEST_P(GetKeyValueCases, ReadsOneValueAsText) {
    const KeyValueCase& c = GetParam();
    // Storing an unrelated value creates the key, which separates a missing value from a missing
    // key.
    if (c.KeyExists) reg::setStoreValue(reg::kCurrentUser, "Software\\T", "Other", reg::kTypeString, "o");
    if (c.Data) reg::setStoreValue(reg::kCurrentUser, "Software\\T", "V", c.Type, *c.Data);
    // The starting text shows whether the function cleared the string, filled it or left it alone.
    std::string keyVal = "before";
    // The key and value are asked for in lower case though stored in mixed case, so the lookup has
    // to ignore case.
    EXPECT_EQ(frmAbout::GetKeyValue(reg::kCurrentUser, "software\\t", "v", keyVal), c.Result);
    EXPECT_EQ(keyVal, c.KeyVal);
    EXPECT_EQ(reg::storeOpenKeys(), 0);  // closed on every path
}

// Explicit lengths keep the zero bytes inside the literals. The Number bytes 0A 00 01 00 are
// little-endian, so they read as 0x0001000A and print as "&h1000A" without leading zeros. Failures
// return false with an empty text, while a type that is not converted returns true and leaves
// "before" in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetKeyValueCases,
    ::testing::Values(
        KeyValueCase{"Text", true, reg::kTypeString, std::string("C:\\Tools\\m.exe\0", 15), true, "C:\\Tools\\m.exe"},
        KeyValueCase{"TextCutAtFirstNul", true, reg::kTypeString, std::string("abc\0def\0", 8), true, "abc"},
        KeyValueCase{"TextWithoutNul", true, reg::kTypeString, std::string("abc"), true, "abc"},
        KeyValueCase{"Number", true, reg::kTypeDword, std::string("\x0A\x00\x01\x00", 4), true, "&h1000A"},
        KeyValueCase{"NumberZero", true, reg::kTypeDword, std::string(4, '\0'), true, "&h0"},
        KeyValueCase{"OtherTypeLeavesTheText", true, 3, std::string("xyz"), true, "before"},
        KeyValueCase{"TooLong", true, reg::kTypeString, std::string(1025, 'a'), false, ""},
        KeyValueCase{"NoValue", true, reg::kTypeString, std::nullopt, false, ""},
        KeyValueCase{"NoKey", false, reg::kTypeString, std::nullopt, false, ""}),
    [](const auto& info) { return std::string(info.param.Title); });

TEST_F(AboutTest, ControlsAndTexts) {
    frmAbout* box = frmAbout::ShowAbout();
    EXPECT_EQ(box->windowTitle(), "About Tarrock");
    EXPECT_EQ(box->size(), QSize(449, 242));
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->parentWidget(), nullptr);
    const struct {
        QWidget* Widget;
        QRect Geometry;  // twips / 15
    } controls[] = {
        {box->picIcon, {16, 16, 52, 52}},     {box->Text1, {72, 16, 369, 33}},
        {box->lblVersion, {70, 52, 369, 15}}, {box->lblDescription, {70, 75, 369, 78}},
        {box->lblDisclaimer, {16, 175, 313, 55}}, {box->cmdOK, {339, 175, 98, 23}},
        {box->cmdSysInfo, {340, 205, 97, 23}},
    };
    // The class name is added to the message because the loop gives no other hint of which control
    // is misplaced.
    for (const auto& c : controls) EXPECT_EQ(c.Widget->geometry(), c.Geometry) << c.Widget->metaObject()->className();
    EXPECT_EQ(box->Text1->text(), "Tarrock");
    EXPECT_TRUE(box->Text1->isReadOnly());
    EXPECT_FALSE(box->Text1->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(box->Text1->font().bold());
    EXPECT_EQ(box->Text1->font().pointSizeF(), 13.5);
    EXPECT_EQ(box->lblVersion->text(), "Version 1.6.0");
    EXPECT_EQ(box->lblDescription->text().count("\n\n"), 1);
    EXPECT_TRUE(box->lblDescription->text().contains("\".BIG\""));
    EXPECT_FALSE(box->lblDisclaimer->text().isEmpty());
    EXPECT_EQ(box->cmdOK->text(), "OK");
    EXPECT_TRUE(box->cmdOK->isDefault());
    EXPECT_EQ(box->cmdSysInfo->text(), "&System Info...");
    // The focus chain is circular and also holds widgets that Tab skips, such as Text1. The walk
    // stops at the first one that accepts Tab, or back at the box if none does.
    QWidget* firstTab = box->nextInFocusChain();
    while (firstTab != box && !(firstTab->focusPolicy() & Qt::TabFocus)) firstTab = firstTab->nextInFocusChain();
    EXPECT_EQ(firstTab, box->cmdOK);

    // A picture is saved only when the environment variable names a directory; an ordinary run
    // skips this.
    if (QByteArray shots = qgetenv("TARROCK_SCREENSHOTS"); !shots.isEmpty())
        box->grab().save(QString::fromLocal8Bit(shots) + "/about.png");
}

TEST_F(AboutTest, ShownOnceAndBroughtForward) {
    frmAbout* first = frmAbout::ShowAbout();
    // Comparing pointers proves that the second call reuses the open box and does not build
    // another.
    EXPECT_EQ(frmAbout::ShowAbout(), first);
    EXPECT_TRUE(first->isVisible());
}

// OK, Enter and Esc all unload the box; the next About command loads it afresh.
class AboutCloses : public AboutTest, public ::testing::WithParamInterface<int> {};

TEST_P(AboutCloses, AndLoadsAgainWithFreshTexts) {
    frmAbout* box = frmAbout::ShowAbout();
    // The altered label would still show in the last check if the old box were merely hidden and
    // shown again.
    box->lblVersion->setText("stale");
    if (GetParam() == 0) {
        box->cmdOK->click();
    } else {
        // The key goes straight to the box, so the result does not depend on which control has the
        // focus.
        QKeyEvent key(QEvent::KeyPress, GetParam(), Qt::NoModifier);
        QApplication::sendEvent(box, &key);
    }
    // The closed box is deleted through a posted event, which has to be delivered before
    // openInstance() is checked.
    settle();
    EXPECT_EQ(frmAbout::openInstance(), nullptr);
    frmAbout* again = frmAbout::ShowAbout();
    EXPECT_EQ(again->lblVersion->text(), "Version 1.6.0");
}

// 0 is not a key here: it selects the click on OK, and the other two values are sent as key
// presses.
INSTANTIATE_TEST_SUITE_P(Keys, AboutCloses, ::testing::Values(0, int(Qt::Key_Return), int(Qt::Key_Escape)));
