#pragma once
// Sets (or with nullptr unsets) an environment variable for the life of the object,
// then puts back what was there.
#include <cstdlib>
#include <string>

#include "subprocess.h"

class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        platform::setEnvironmentVariable(name, value);
    }
    ~EnvVar() {
        platform::setEnvironmentVariable(name_, had_ ? old_.c_str() : nullptr);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};
