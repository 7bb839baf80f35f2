/*
 * Holds the process-wide verifier in a function-local static, built on first use and null until
 * set; verifyFile() hands the check to it. Setting another one destroys its predecessor, so
 * earlier instance() pointers dangle.
 */
#include "tinstallerverifier.h"

namespace
{
std::unique_ptr<TInstallerVerifier>& current()
{
    static std::unique_ptr<TInstallerVerifier> verifier;
    return verifier;
}
} // namespace

TInstallerVerifier::~TInstallerVerifier() = default;

const TInstallerVerifier* TInstallerVerifier::instance()
{
    return current().get();
}

void TInstallerVerifier::setInstance(std::unique_ptr<TInstallerVerifier> verifier)
{
    current() = std::move(verifier);
}

bool TInstallerVerifier::verifyFile(const QString& qstrFile, const QByteArray& qbaSignature)
{
    const TInstallerVerifier* verifier = instance();
    return verifier && verifier->verify(qstrFile, qbaSignature);
}
