#pragma once
// MD5 from the platform's well-kept library (libcrypto here, the system's
// cryptography API on Windows). Used to check and write the archives' digests.
#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

namespace platform {

class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void update(const void* data, std::size_t n);
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
    // The digest of everything given; the object is spent afterwards.
    std::array<unsigned char, 16> finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
