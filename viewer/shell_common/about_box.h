#pragma once
// What Tarrock's About box shows and does, whichever toolkit draws it: its texts and
// the search for the system-information program. Texts are code page 1252 bytes.
#include <functional>
#include <string>

inline constexpr const char* kAboutCaption = "About Tarrock";
inline constexpr const char* kAboutTitle = "Tarrock";  // Text1, and the message box's title
inline constexpr const char* kSysInfoUnavailable = "System Information Is Unavailable At This Time";
inline constexpr const char* kSysInfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
inline constexpr const char* kSysInfoLocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";

// "Version 1.6.0", from the program's version.
std::string aboutVersionText();
// lblDescription: two sentences of thanks, CR LF twice, the compression class's credit.
std::string aboutDescriptionText();
// lblDisclaimer: the author's credit line.
std::string aboutDisclaimerText();

// Starts a program by its native path, not waited for; false when it cannot start.
using ProgramStarter = std::function<bool(const std::string& nativePath)>;

// StartSysInfo's search: the program the registry names as kSysInfoKey's "PATH" value
// is started whether or not it exists (the second value is not read then); else
// MSINFO32.EXE in the folder named by kSysInfoLocationKey's "MSINFO" value, when that
// file exists; when the registry names neither, whenUnnamed (if given) decides.
// Returns false when nothing was started: the window then shows kSysInfoUnavailable.
bool startSysInfo(const ProgramStarter& start, const std::function<bool()>& whenUnnamed = {});
