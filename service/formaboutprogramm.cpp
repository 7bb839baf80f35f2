/*
 * Shows the program's name, version and revision and runs update checks through the shared
 * QSimpleUpdater. Both slotFind and slotAutoFind end in startSearch, which puts the page into a
 * waiting state: button disabled, animation running. The updater's signals then lead to
 * updateChangelog or showStatus, and either one ends that state. The manifest address is shared by
 * all instances and has to be set before a search can start.
 */
#include "formaboutprogramm.h"
#include "ui_formaboutprogramm.h"

#include "qsimpleupdater.h"

#include <QCoreApplication>
#include <QMovie>

namespace
{
// Built on the first call, so setManifestUrl works before any page exists. It stays empty until
// then, and both search slots test for that.
QString& manifestAddress()
{
    static QString address;
    return address;
}
} // namespace

// The animation is a child of the page and goes with it, while ui has no parent and is deleted in
// the destructor. The updater is shared, so the page never deletes it.
FormAboutProgramm::FormAboutProgramm(QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormAboutProgramm), pUpdater(QSimpleUpdater::sharedUpdater()),
      pMovie(new QMovie(QStringLiteral(":/main/updateFind.gif"), QByteArray(), this))
{
    ui->setupUi(this);
    ui->label->setPixmap(QPixmap(QStringLiteral(":/main/Kassadesk48.png")));
    ui->labelName->setText(QStringLiteral("<h3>") + QCoreApplication::applicationName().toHtmlEscaped() +
                           QStringLiteral("</h3>"));
    ui->labelVersion->setText(QStringLiteral("Версия: ") + QCoreApplication::applicationVersion() +
                              QStringLiteral("\n") + QStringLiteral("Ревизия: ") +
                              QString::fromLatin1(Revision));
    // The status text in dark grey in every colour group.
    QPalette palette = ui->labelCheckUpdate->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, Qt::darkGray);
    ui->labelCheckUpdate->setPalette(palette);
    ui->labelPng->hide();
    ui->labelCheckUpdate->hide();

    connect(pUpdater, &QSimpleUpdater::checkingFinished, this, &FormAboutProgramm::updateChangelog);
    connect(pUpdater, &QSimpleUpdater::appcastDownloaded, this, &FormAboutProgramm::displayAppcast);
    connect(pUpdater, &QSimpleUpdater::signalError, this, &FormAboutProgramm::slotError);
    connect(pUpdater, &QSimpleUpdater::signalNotificationUpdateApp, this,
            &FormAboutProgramm::slotNotificationUpdateApp);
    connect(pUpdater, &QSimpleUpdater::signalNotificationNotUpdateApp, this,
            &FormAboutProgramm::slotNotificationNotUpdateApp);
    connect(ui->pushButtonFind, &QPushButton::clicked, this, &FormAboutProgramm::slotFind);
}

FormAboutProgramm::~FormAboutProgramm()
{
    delete ui;
}

void FormAboutProgramm::setManifestUrl(const QString& qstrUrl)
{
    manifestAddress() = qstrUrl;
}

QString FormAboutProgramm::manifestUrl()
{
    return manifestAddress();
}

void FormAboutProgramm::slotFind()
{
    // A build without an update source has nothing to ask: say so, not a network failure.
    if (manifestAddress().isEmpty())
    {
        showStatus(QStringLiteral(":/main/info-16.png"),
                   QStringLiteral("Эта сборка не проверяет обновления"));
        return;
    }
    startSearch(true);
}

// Differs from slotFind in two ways: a missing address is passed over silently, and the updater is
// told not to show its "no update" box.
void FormAboutProgramm::slotAutoFind()
{
    // Without an address the program never looks by itself.
    if (manifestAddress().isEmpty())
        return;
    startSearch(false);
}

void FormAboutProgramm::startSearch(bool boolShowNoUpdateBox)
{
    // The QPointer turns null if the shared updater is destroyed before this page.
    if (!pUpdater)
        return;
    // Stays disabled until updateChangelog or showStatus runs, so the button cannot start a second
    // check over a running one.
    ui->pushButtonFind->setEnabled(false);
    const QString url = manifestAddress();
    // The updater keeps its options per address, so each call names the same url, and they are set
    // before checkForUpdates uses them.
    pUpdater->setShowNoUpdateBox(url, boolShowNoUpdateBox);
    pUpdater->setModuleVersion(url, QCoreApplication::applicationVersion());
    pUpdater->setNotifyOnFinish(url, true);
    pUpdater->setNotifyOnUpdate(url, true);
    pUpdater->setUseCustomAppcast(url, false);
    pUpdater->setDownloaderEnabled(url, true);
    pUpdater->checkForUpdates(url);

    ui->labelCheckUpdate->setText(QStringLiteral("Поиск обновлений..."));
    // Set again for each search, because showStatus takes the animation off the label.
    ui->labelPng->setMovie(pMovie);
    pMovie->start();
    ui->labelPng->show();
    ui->labelCheckUpdate->show();
}

// Hides the status labels whatever they hold, so a result text remains visible only if its slot
// runs after this one.
void FormAboutProgramm::updateChangelog(QString qstr)
{
    Q_UNUSED(qstr)
    pMovie->stop();
    ui->labelPng->hide();
    ui->labelCheckUpdate->hide();
    ui->pushButtonFind->setEnabled(true);
}

void FormAboutProgramm::displayAppcast(QString url, QByteArray reply)
{
    // Custom manifest handling is switched off before every check: this answer does not come.
    Q_UNUSED(url)
    Q_UNUSED(reply)
}

void FormAboutProgramm::showStatus(const QString& qstrIcon, const QString& qstrText)
{
    pMovie->stop();
    ui->labelPng->setMovie(nullptr);
    ui->labelPng->setPixmap(QPixmap(qstrIcon));
    ui->labelCheckUpdate->setText(qstrText);
    ui->labelPng->show();
    ui->labelCheckUpdate->show();
    ui->pushButtonFind->setEnabled(true);
}

void FormAboutProgramm::slotError(QString qstr)
{
    showStatus(QStringLiteral(":/main/error32.png"), qstr);
}

void FormAboutProgramm::slotNotificationUpdateApp(QString qstr)
{
    // The page shows its final state before the signal goes out, so directly connected receivers
    // find the search already ended.
    showStatus(QStringLiteral(":/main/info-16.png"), qstr);
    emit signalNotificationUpdateApp();
}

void FormAboutProgramm::slotNotificationNotUpdateApp(QString qstr)
{
    showStatus(QStringLiteral(":/main/info-16.png"), qstr);
    emit signalNotificationNotUpdateApp();
}
