// The installer check with keys made by openssl at test time: the maker's signature of the very
// file passes; a changed byte, another key, a damaged signature or a key of another curve fail.

#include "signingkey.h"
#include "tecdsaverifier.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestEcdsaVerifier : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void verifies_data();
    void verifies();
    void refusesOtherCurvesAndGarbage_data();
    void refusesOtherCurvesAndGarbage();
    void nothingVerifiesWithoutAVerifier();

private:
    QString writeFile(const QString& qstrName, const QByteArray& qbaContent);

    // Declared before the keys, so it is destroyed after them, and the directory with its files
    // goes last.
    QTemporaryDir tmp;
    SigningKey maker;
    SigningKey stranger;
};

void TestEcdsaVerifier::initTestCase()
{
    // Checked first because both keys are made at paths inside this directory.
    QVERIFY(tmp.isValid());
    QVERIFY(maker.make(tmp.filePath(QStringLiteral("maker"))));
    QVERIFY(stranger.make(tmp.filePath(QStringLiteral("stranger"))));
}

QString TestEcdsaVerifier::writeFile(const QString& qstrName, const QByteArray& qbaContent)
{
    const QString path = tmp.filePath(qstrName);
    QFile file(path);
    // A short write counts as a failure too, and callers see either as an empty path. WriteOnly
    // truncates, so writing to a name again replaces the earlier content.
    if (!file.open(QIODevice::WriteOnly) || file.write(qbaContent) != qbaContent.size())
        return QString();
    return path;
}

void TestEcdsaVerifier::verifies_data()
{
    // The value also ends the file name, as in "installer-byte"; the branches that rewrite the
    // file repeat that name literally and must keep matching it.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("expected");
    QTest::newRow("the signed file") << "none" << true;
    QTest::newRow("one byte changed") << "byte" << false;
    QTest::newRow("one byte added") << "append" << false;
    QTest::newRow("signed with another key") << "stranger" << false;
    QTest::newRow("signature cut") << "cut" << false;
    QTest::newRow("no signature") << "empty" << false;
    QTest::newRow("file gone") << "gone" << false;
}

void TestEcdsaVerifier::verifies()
{
    QFETCH(QString, change);
    QFETCH(bool, expected);
    // Larger than one read, so the stream is hashed in pieces.
    QByteArray content(200 * 1024 + 17, '\0');
    // The pattern starts 7, 38, 69 and repeats after 256 bytes.
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 31 + 7);
    const QString path = writeFile(QStringLiteral("installer-%1").arg(change), content);
    QVERIFY(!path.isEmpty());
    // Signed before any change below, so the signature belongs to the original content.
    QByteArray signature = (change == QLatin1String("stranger") ? stranger : maker).sign(path);
    QVERIFY(!signature.isEmpty());

    if (change == QLatin1String("byte"))
    {
        // Flips the lowest bit only: this byte is 150000 * 31 + 7, which is 23 modulo 256, and
        // becomes 22. The length stays the same.
        content[150000] = char(content.at(150000) ^ 1);
        QVERIFY(!writeFile(QStringLiteral("installer-byte"), content).isEmpty());
    }
    else if (change == QLatin1String("append"))
        QVERIFY(!writeFile(QStringLiteral("installer-append"), content + 'x').isEmpty());
    else if (change == QLatin1String("cut"))
        signature.chop(1);
    else if (change == QLatin1String("empty"))
        signature.clear();
    else if (change == QLatin1String("gone"))
        QVERIFY(QFile::remove(path));

    TEcdsaVerifier verifier(maker.publicPem());
    // Without this, a key that failed to load would make every row expecting false pass for the
    // wrong reason.
    QVERIFY(verifier.isValid());
    QCOMPARE(verifier.verify(path, signature), expected);
}

void TestEcdsaVerifier::refusesOtherCurvesAndGarbage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("P-384 key") << "secp384r1";
    QTest::newRow("not PEM") << "garbage";
    QTest::newRow("empty") << "empty";
}

void TestEcdsaVerifier::refusesOtherCurvesAndGarbage()
{
    QFETCH(QString, kind);
    QByteArray pem;
    // The PEM markers are in place; only the body between them is no key.
    if (kind == QLatin1String("garbage"))
        pem = "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n";
    else if (kind != QLatin1String("empty"))
    {
        SigningKey other;
        // The row's value serves both as file name and as curve name.
        QVERIFY(other.make(tmp.filePath(kind), kind));
        pem = other.publicPem();
        QVERIFY(!pem.isEmpty());
    }
    TEcdsaVerifier verifier(pem);
    QVERIFY(!verifier.isValid());
    const QString path = writeFile(QStringLiteral("any"), "content");
    // A verifier without a usable key must also refuse a signature made for this very file.
    QVERIFY(!verifier.verify(path, maker.sign(path)));
}

void TestEcdsaVerifier::nothingVerifiesWithoutAVerifier()
{
    const QString path = writeFile(QStringLiteral("unverified"), "content");
    const QByteArray signature = maker.sign(path);
    // The instance is shared through static calls, so it is cleared first and again at the end,
    // leaving nothing for other tests.
    TInstallerVerifier::setInstance(nullptr);
    QVERIFY(!TInstallerVerifier::verifyFile(path, signature));
    // Path and signature stay as they were, so the installed verifier alone turns the refusal into
    // a pass.
    TInstallerVerifier::setInstance(std::make_unique<TEcdsaVerifier>(maker.publicPem()));
    QVERIFY(TInstallerVerifier::verifyFile(path, signature));
    TInstallerVerifier::setInstance(nullptr);
}

QTEST_GUILESS_MAIN(TestEcdsaVerifier)
#include "tst_tecdsaverifier.moc"
