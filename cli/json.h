#pragma once
// A small writer of JSON text for tarrock-cli's --json output: objects, arrays,
// strings (code page 1252 bytes, written as UTF-8 with the characters JSON requires
// escaped), integers and booleans, with commas placed by the writer.
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // The name of the next value inside an object.
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view ansi);
    JsonWriter& value(const char* ansi) { return value(std::string_view(ansi)); }
    JsonWriter& value(bool flag);
    template <std::integral T>
    JsonWriter& value(T n) {
        return number(static_cast<long long>(n));
    }

    // The text so far, with a line end after the outermost value.
    const std::string& text() const { return out_; }

private:
    JsonWriter& number(long long n);
    void separate();
    std::string out_;
    std::vector<bool> first_;  // per open object or array: nothing written in it yet
    bool afterKey_ = false;
};
