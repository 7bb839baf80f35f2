#ifndef SIGNINGKEY_H
#define SIGNINGKEY_H

// A signing key made by openssl at test time, in a folder of the test's own, with the signatures
// the program's update manifest carries: DER ECDSA over the file's SHA-256.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

class SigningKey
{
public:
    // "prime256v1" for the key the program takes; another curve for one it must refuse.
    bool make(const QString& qstrFolder, const QString& qstrCurve = QStringLiteral("prime256v1"))
    {
        folder = qstrFolder;
        QDir().mkpath(folder);
        return run({QStringLiteral("ecparam"), QStringLiteral("-name"), qstrCurve, QStringLiteral("-genkey"),
                    QStringLiteral("-noout"), QStringLiteral("-out"), privatePath()}) &&
               run({QStringLiteral("ec"), QStringLiteral("-in"), privatePath(), QStringLiteral("-pubout"),
                    QStringLiteral("-out"), publicPath()});
    }
    QString privatePath() const { return folder + QStringLiteral("/private.pem"); }
    QString publicPath() const { return folder + QStringLiteral("/public.pem"); }
    QByteArray publicPem() const
    {
        QFile file(publicPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The signature of the file; empty when openssl failed.
    QByteArray sign(const QString& qstrFile) const
    {
        const QString out = folder + QStringLiteral("/signature.der");
        QFile::remove(out);
        if (!run({QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-sign"), privatePath(),
                  QStringLiteral("-out"), out, qstrFile}))
            return QByteArray();
        QFile file(out);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    static bool run(const QStringList& arguments)
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), arguments);
        return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit &&
               openssl.exitCode() == 0;
    }

    QString folder;
};

#endif // SIGNINGKEY_H
