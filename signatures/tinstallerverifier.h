#ifndef TINSTALLERVERIFIER_H
#define TINSTALLERVERIFIER_H

// Decides whether a downloaded installer may be started: only a file whose signature proves it
// comes from the program's maker unchanged. The program sets the verifier once at start (from
// the public key it was built with); tests set one with a key of their own. With none set,
// nothing verifies and nothing is started.

#include <QByteArray>
#include <QString>

#include <memory>

class TInstallerVerifier
{
public:
    virtual ~TInstallerVerifier();
    // True when qbaSignature is the maker's signature of this file's content.
    virtual bool verify(const QString& qstrFile, const QByteArray& qbaSignature) const = 0;

    // The verifier in use, or null.
    static const TInstallerVerifier* instance();
    static void setInstance(std::unique_ptr<TInstallerVerifier> verifier);
    // verify() through the verifier in use; false when there is none.
    static bool verifyFile(const QString& qstrFile, const QByteArray& qbaSignature);
};

#endif // TINSTALLERVERIFIER_H
