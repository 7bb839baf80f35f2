/*
 * Loads a public key from PEM and checks file signatures against it. The constructor keeps the key
 * only if it parses and lies on P-256; otherwise key stays null and verify() refuses before it
 * opens the file. Each verify() makes its own digest context and feeds it the file in chunks, so
 * memory use does not grow with the installer's size.
 */
#include "tecdsaverifier.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstring>

namespace
{
constexpr qint64 ChunkSize = 64 * 1024;

bool isP256(EVP_PKEY* pkey)
{
    if (!EVP_PKEY_is_a(pkey, "EC"))
        return false;
    char group[64] = {};
    size_t length = 0;
    if (!EVP_PKEY_get_group_name(pkey, group, sizeof group, &length))
        return false;
    // OpenSSL may give the curve under its own name or under the NIST name, so both are accepted.
    return std::strcmp(group, "prime256v1") == 0 || std::strcmp(group, "P-256") == 0;
}
} // namespace

TEcdsaVerifier::TEcdsaVerifier(const QByteArray& qbaPublicKeyPem)
{
    BIO* bio = BIO_new_mem_buf(qbaPublicKeyPem.constData(), int(qbaPublicKeyPem.size()));
    if (!bio)
        return;
    EVP_PKEY* pkey = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (pkey && isP256(pkey))
        key = pkey;
    else
        EVP_PKEY_free(pkey);
}

TEcdsaVerifier::~TEcdsaVerifier()
{
    EVP_PKEY_free(key);
}

bool TEcdsaVerifier::verify(const QString& qstrFile, const QByteArray& qbaSignature) const
{
    if (!key || qbaSignature.isEmpty())
        return false;
    QFile file(qstrFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context)
        return false;
    bool ok = EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1;
    QByteArray chunk;
    while (ok && !file.atEnd())
    {
        chunk = file.read(ChunkSize);
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            ok = false;
        else
            ok = EVP_DigestVerifyUpdate(context, chunk.constData(), size_t(chunk.size())) == 1;
    }
    // Final may return a negative value as well as 0 on failure, so only exactly 1 counts as a
    // match.
    ok = ok && file.error() == QFileDevice::NoError &&
         EVP_DigestVerifyFinal(context, reinterpret_cast<const unsigned char*>(qbaSignature.constData()),
                               size_t(qbaSignature.size())) == 1;
    EVP_MD_CTX_free(context);
    return ok;
}
