#pragma once
// A fresh directory below the system's temporary directory, removed with everything
// in it when the object goes.
#include <map>
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + the platform's separator ("\\" on Windows, "/" elsewhere) + name
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

// Makes dir's subdirectory "work" (created) the current directory for as long as it
// lives, so that what a test extracts below the current directory lies there alone.
class WorkInside {
public:
    explicit WorkInside(const TempDir& dir);
    ~WorkInside();
    WorkInside(const WorkInside&) = delete;
    WorkInside& operator=(const WorkInside&) = delete;

private:
    std::string old_;
};

// Whole file as bytes ("" when missing); writes bytes to a file.
std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);

// Every file below dir with its bytes, by its path relative to dir ('/'-separated);
// empty when dir does not exist.
std::map<std::string, std::string> filesBelow(const std::string& dir);
