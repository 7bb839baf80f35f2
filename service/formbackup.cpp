#include "formbackup.h"

#include "tdialogviewbacup.h"
#include "ui_formbackup.h"

#include "tprotocol.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QMessageBox>

FormBackup::FormBackup(QWidget* parent) : TBaseWidget(parent), ui(new Ui::FormBackup)
{
    ui->setupUi(this);
    connect(ui->pushButtonBackup, &QPushButton::clicked, this, &FormBackup::slotBackup);
    connect(ui->pushButtonRestore, &QPushButton::clicked, this, &FormBackup::slotRestore);
    connect(ui->pushButtonView, &QPushButton::clicked, this, &FormBackup::slotView);
    connect(ui->pushButtonReset, &QPushButton::clicked, this, &FormBackup::slotReset);
}

FormBackup::~FormBackup() = default;

void FormBackup::slotBackup()
{
    emit signalAbout(SessionAboutBackup);
}

bool FormBackup::confirm(const QString& qstrQuestion, const QString& qstrWhatIsLost)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"),
                    QStringLiteral("<h3>%1</h3>").arg(qstrQuestion), QMessageBox::Yes | QMessageBox::No,
                    this);
    box.setInformativeText(qstrWhatIsLost);
    // A stray Enter must not wipe the register.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void FormBackup::slotRestore()
{
    if (!confirm(QStringLiteral("Восстановить настройки ККТ из резервной копии?"),
                 QStringLiteral("Все текущие настройки ККТ будут заменены настройками из сохранённой "
                                "резервной копии этой ККТ. Изменения, сделанные после сохранения копии, "
                                "будут потеряны.")))
        return;
    emit signalAbout(SessionAboutRestore);
}

void FormBackup::slotView()
{
    auto* dialog = new TDialogViewBacup(this);
    dialog->exec();
    delete dialog;
}

void FormBackup::slotReset()
{
    if (!confirm(QStringLiteral("Выполнить технологический сброс ККТ?"),
                 QStringLiteral("Все настройки ККТ, включая логотип, вернутся к заводским значениям. "
                                "Сохраните резервную копию настроек, если она понадобится. "
                                "Резервные копии на компьютере не изменятся.")))
        return;
    boolResetAccepted = false;
    QQueue<quint16> tests;
    tests.enqueue(TechnicalResetTest);
    emit signalTest(SessionReset, tests);
}

void FormBackup::slotAbout(quint16 quint16Session, QString& qstrNumber, QString& qstrName,
                           QString& /*qstrManufacturer*/, QString& qstrVersion, QString& qstrBuild)
{
    if (quint16Session != SessionAboutBackup && quint16Session != SessionAboutRestore)
        return;
    this->qstrNumber = qstrNumber;
    this->qstrName = qstrName;
    this->qstrVersion = qstrVersion;
    this->qstrBuild = qstrBuild;
    if (qstrNumber.isEmpty())
    {
        // Copies are told apart by the factory number; a register without one gets none.
        emit signalError(ErrorNoFactoryNumber);
        return;
    }
    if (quint16Session == SessionAboutBackup)
        readSettings();
    else
        restore();
}

void FormBackup::readSettings()
{
    boolBackupRunning = true;
    boolBlockReceived = false;
    QQueue<quint16> parameters;
    parameters.enqueue(SettingsParameter);
    emit signalGetSettings(SessionReadSettings, parameters);
}

void FormBackup::slotSettingsBackup(quint16 quint16Session, QByteArray& qbaBackup)
{
    if (quint16Session != SessionReadSettings || !boolBackupRunning)
        return;
    // The description and the moment are those of the block's arrival.
    objPendingEntry =
        TBackupEntry(qstrName, qstrNumber, qstrVersion, qstrBuild, QString::fromLatin1(qbaBackup.toBase64()),
                     ui->lineEditNotes->text(), QDateTime::currentSecsSinceEpoch());
    boolBlockReceived = !qbaBackup.isEmpty();
}

void FormBackup::slotSessionCompleted(quint16 quint16Session)
{
    switch (quint16Session)
    {
    case SessionReset:
        emit signalCompleted();
        // The register answers a refused test with its code alone: say what happened.
        if (boolResetAccepted)
        {
            QString qstrDone = QStringLiteral("Технологический сброс ККТ выполнен");
            emit signalInformation(qstrDone);
        }
        else
            report(QStringLiteral("ККТ не выполнила технологический сброс"));
        boolResetAccepted = false;
        break;
    case SessionWriteSettings:
        emit signalCompleted();
        // A refused write has been reported by the writer itself.
        if (boolRestoreAccepted)
        {
            QString qstrDone = QStringLiteral("Настройки ККТ восстановлены из резервной копии от %1")
                                   .arg(QLocale(QLocale::Russian)
                                            .toString(QDateTime::fromSecsSinceEpoch(qint64RestoreDate),
                                                      QLocale::ShortFormat));
            emit signalInformation(qstrDone);
        }
        boolRestoreAccepted = false;
        break;
    case SessionAboutBackup:
    case SessionAboutRestore:
        emit signalCompleted();
        break;
    case SessionReadSettings:
        emit signalCompleted();
        // After the command-in-progress dialog has closed, so that the message is not under it.
        if (boolBackupRunning)
            finishBackup();
        break;
    default:
        break;
    }
}

void FormBackup::finishBackup()
{
    boolBackupRunning = false;
    if (!boolBlockReceived)
    {
        // The register refused the read (or sent an empty block): nothing to keep.
        report(QStringLiteral("ККТ не передала настройки. Резервная копия не создана"));
        return;
    }
    boolBlockReceived = false;

    const TBackupStore::LoadResult loaded = objStore.load(true);
    const QString problem = objStore.loadProblem(loaded);
    if (loaded == TBackupStore::LoadResult::Unreadable)
    {
        // The file may hold other registers' copies that could not be read: leave it be.
        objStore.clear();
        report(problem + QLatin1Char('\n') + QStringLiteral("Резервная копия не создана"));
        return;
    }
    if (!problem.isEmpty())
        report(problem);
    objStore.insert(objPendingEntry);
    const bool saved = objStore.save(true);
    objStore.clear();
    objPendingEntry = TBackupEntry();
    if (!saved)
    {
        report(objStore.saveProblem());
        return;
    }
    QString qstrDone = QStringLiteral("Резервная копия настроек ККТ сохранена");
    emit signalInformation(qstrDone);
}

void FormBackup::restore()
{
    const TBackupStore::LoadResult loaded = objStore.load(true);
    const QString problem = objStore.loadProblem(loaded);
    if (!problem.isEmpty())
    {
        // Nothing was read, so nothing can be written back.
        objStore.clear();
        report(problem);
        return;
    }
    const int index = objStore.indexOf(TBackupEntry(qstrName, qstrNumber));
    if (index < 0)
    {
        // Where it was looked for: the data folder may not be the one the person thinks of.
        const QString path = QDir::toNativeSeparators(objStore.filePath(true));
        const QString where =
            loaded == TBackupStore::LoadResult::Missing
                ? QStringLiteral("Резервная копия настроек не найдена: файла резервных копий «%1» нет.")
                      .arg(path)
                : QStringLiteral("Резервная копия настроек этой ККТ не найдена в файле «%1».").arg(path);
        report(where + QStringLiteral("\nМодель ККТ: %1\nЗаводской номер: %2").arg(qstrName, qstrNumber));
        objStore.clear();
        return;
    }
    bool ok = false;
    const QByteArray qbaBlock = objStore.settingsBlob(index, &ok);
    qint64RestoreDate = objStore.entries().value(index).getDate();
    objStore.clear();
    if (!ok)
    {
        // Garbage written as the register's settings could leave it unusable.
        report(QStringLiteral("Резервная копия настроек повреждена"));
        return;
    }
    boolRestoreAccepted = false;
    QQueue<quint16> parameters;
    parameters.enqueue(SettingsParameter);
    QQueue<QByteArray> values;
    values.enqueue(qbaBlock);
    emit signalSettings(SessionWriteSettings, parameters, values);
}

void FormBackup::slotCommandAccepted()
{
    // The writer and the test command serve other pages too: only this page's sessions count.
    const auto* command = qobject_cast<const TProtocol*>(sender());
    if (!command)
        return;
    if (command->getSession() == SessionReset)
        boolResetAccepted = true;
    else if (command->getSession() == SessionWriteSettings)
        boolRestoreAccepted = true;
}

void FormBackup::report(const QString& qstrError)
{
    // The box shows rich text: names and paths as written, and each line on its own.
    emit signalError(qstrError.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")));
}
