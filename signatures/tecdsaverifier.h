#ifndef TECDSAVERIFIER_H
#define TECDSAVERIFIER_H

// Checks an installer against the maker's ECDSA P-256 public key: the signature (DER, as
// "openssl dgst -sha256 -sign" makes it) over the file's SHA-256, the file read as a stream.

#include "tinstallerverifier.h"

#include <QByteArray>

typedef struct evp_pkey_st EVP_PKEY;

class TEcdsaVerifier : public TInstallerVerifier
{
public:
    // The public key as PEM; any other key than a P-256 one is refused (isValid() false).
    explicit TEcdsaVerifier(const QByteArray& qbaPublicKeyPem);
    ~TEcdsaVerifier() override;
    TEcdsaVerifier(const TEcdsaVerifier&) = delete;
    TEcdsaVerifier& operator=(const TEcdsaVerifier&) = delete;

    bool isValid() const { return key != nullptr; }
    bool verify(const QString& qstrFile, const QByteArray& qbaSignature) const override;

private:
    EVP_PKEY* key = nullptr;
};

#endif // TECDSAVERIFIER_H
