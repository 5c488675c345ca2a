#pragma once

#include <QByteArray>

#include <cstddef>
#include <memory>

struct evp_md_ctx_st;

// A streaming SHA-256 (OpenSSL's libcrypto, which uses the CPU's SHA instructions where it has
// them): bytes are added in order, as they are read, and the digest taken once at the end. One
// thread at a time.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void add(const void *bytes, std::size_t size);
    // The digest of every byte added, as 64 lowercase hex digits; empty when the library failed.
    // Ends the hasher: nothing may be added after it.
    QByteArray hexDigest();

private:
    struct Free {
        void operator()(evp_md_ctx_st *context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> context;
    bool ok = false;
};
