// nakopa is silent by default: started without logging rules, its wizard opens and goes on
// to the next page without a line on stderr (every message passes the handler below).

#include "nakopavariants.h"
#include "nakopawizard.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
QStringList messages;

void collect(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    // The headless platform's own note about every window with a size limit; a display gives none.
    if (text == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    messages << QString::fromLatin1(context.category ? context.category : "") + ": " + text;
}

// Returns once the events posted so far (the wizard's own queued reports) have been handled.
void settle(QObject* object)
{
    bool reached = false;
    QMetaObject::invokeMethod(
        object, [&reached]() { reached = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(reached);
}
} // namespace

class TestQuietNakopa : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void walksAPageSilently();

private:
    QTemporaryDir tmp;
};

void TestQuietNakopa::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"), "the test runs without logging rules");
    Q_INIT_RESOURCE(nakopa);
    QVERIFY(tmp.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path());
    installNakopaVariants();
}

void TestQuietNakopa::walksAPageSilently()
{
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    {
        nakopaWizard wizard;
        wizard.show();
        settle(&wizard);
        QCOMPARE(wizard.currentId(), int(nakopaWizard::StartPage));
        wizard.next();
        settle(&wizard);
        QVERIFY(wizard.currentId() != int(nakopaWizard::StartPage));
    }
    qInstallMessageHandler(previous);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
}

QTEST_MAIN(TestQuietNakopa)
#include "tst_quietnakopa.moc"
