/*
 * One flag carries every step: once any libcrypto call fails, or the digest has been taken, later
 * adds do nothing and hexDigest returns an empty array.
 */
#include "base/Sha256.h"

#include <openssl/evp.h>

void Sha256::Free::operator()(evp_md_ctx_st *c) const
{
    EVP_MD_CTX_free(c);
}

Sha256::Sha256() : context(EVP_MD_CTX_new())
{
    ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
}

Sha256::~Sha256() = default;

void Sha256::add(const void *bytes, std::size_t size)
{
    ok = ok && EVP_DigestUpdate(context.get(), bytes, size) == 1;
}

QByteArray Sha256::hexDigest()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    ok = ok && EVP_DigestFinal_ex(context.get(), digest, &length) == 1;
    if (!ok)
        return {};
    ok = false;
    // The 32-byte digest becomes 64 hex characters, two per byte.
    return QByteArray(reinterpret_cast<const char *>(digest), static_cast<int>(length)).toHex();
}
