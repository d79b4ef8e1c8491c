/*
 * Computes MD5 digests incrementally through the system's cryptography library. Each platform
 * defines its own State, holding the library's handles behind the pointer in Md5. The constructor
 * starts the hash, update feeds it any number of times, and finish closes it and gives the 16
 * bytes.
 */
#include "digest.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <openssl/evp.h>
#endif

namespace platform {

#ifdef _WIN32
struct Md5::State {
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

Md5::Md5() : state_(std::make_unique<State>()) {
    if (BCryptOpenAlgorithmProvider(&state_->alg, BCRYPT_MD5_ALGORITHM, nullptr, 0) != 0 ||
        BCryptCreateHash(state_->alg, &state_->hash, nullptr, 0, nullptr, 0, 0) != 0)
        throw std::runtime_error("MD5 is not available");
}

Md5::~Md5() {
    // The hash goes before the provider it was created from; either handle may still be null.
    if (state_->hash) BCryptDestroyHash(state_->hash);
    if (state_->alg) BCryptCloseAlgorithmProvider(state_->alg, 0);
}

void Md5::update(const void* data, std::size_t n) {
    BCryptHashData(state_->hash, static_cast<PUCHAR>(const_cast<void*>(data)), static_cast<ULONG>(n), 0);
}

std::array<unsigned char, 16> Md5::finish() {
    std::array<unsigned char, 16> out{};
    BCryptFinishHash(state_->hash, out.data(), static_cast<ULONG>(out.size()), 0);
    return out;
}
#else
struct Md5::State {
    EVP_MD_CTX* ctx = nullptr;
};

Md5::Md5() : state_(std::make_unique<State>()) {
    state_->ctx = EVP_MD_CTX_new();
    if (!state_->ctx || EVP_DigestInit_ex(state_->ctx, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
}

// EVP_MD_CTX_free accepts null.
Md5::~Md5() { EVP_MD_CTX_free(state_->ctx); }

void Md5::update(const void* data, std::size_t n) { EVP_DigestUpdate(state_->ctx, data, n); }

std::array<unsigned char, 16> Md5::finish() {
    std::array<unsigned char, 16> out{};
    // Receives the digest length, which is 16 for MD5 and so fills out exactly.
    unsigned int n = 0;
    EVP_DigestFinal_ex(state_->ctx, out.data(), &n);
    return out;
}
#endif

}  // namespace platform
