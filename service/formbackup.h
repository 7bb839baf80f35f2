#ifndef FORMBACKUP_H
#define FORMBACKUP_H

// Saves the register's settings block (parameter 85) on the computer as an entry of the
// backup list, writes the register's own entry back, shows the list, and asks the register
// for its technical reset. Every request starts from a button; showing the page sends nothing.

#include "sessionnumbers.h"
#include "tbackupstore.h"
#include "tbasewidget.h"

#include <QByteArray>
#include <QQueue>
#include <QString>

#include <memory>

namespace Ui
{
class FormBackup;
}

class FormBackup : public TBaseWidget
{
    Q_OBJECT
public:
    enum Session : quint16
    {
        SessionReset = SessionNumbers::BackupReset,
        SessionReadSettings = SessionNumbers::BackupReadSettings,
        SessionAboutBackup = SessionNumbers::BackupAboutBackup,
        SessionAboutRestore = SessionNumbers::BackupAboutRestore,
        SessionWriteSettings = SessionNumbers::BackupWriteSettings
    };
    static constexpr quint16 SettingsParameter = 85;
    static constexpr quint16 TechnicalResetTest = 4;
    static constexpr quint16 ErrorNoFactoryNumber = 0x101E;

    explicit FormBackup(QWidget* parent = nullptr);
    ~FormBackup() override;

signals:
    void signalAbout(quint16 quint16Session);
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    void signalSettings(quint16 quint16Session, QQueue<quint16>& qque, QQueue<QByteArray>& qqueValue);
    void signalTest(quint16 quint16Session, QQueue<quint16>& qque);

public slots:
    void slotBackup();
    void slotRestore();
    void slotView();
    void slotReset();
    void slotAbout(quint16 quint16Session, QString& qstrNumber, QString& qstrName, QString& qstrManufacturer,
                   QString& qstrVersion, QString& qstrBuild);
    void slotSettingsBackup(quint16 quint16Session, QByteArray& qbaBackup);
    void slotSessionCompleted(quint16 quint16Session);
    // Joined to the completion of the settings writer and the test command: notes that the
    // register carried out this page's write or reset (refusals end the session without it).
    void slotCommandAccepted();

private:
    // Asks before something on the register is replaced; true for Yes.
    bool confirm(const QString& qstrQuestion, const QString& qstrWhatIsLost);
    void readSettings();
    void restore();
    // Stores the entry read in the running backup and tells the user how it went.
    void finishBackup();
    void report(const QString& qstrError);

    std::unique_ptr<Ui::FormBackup> ui;
    // From the last identification answer of a backup or a restore.
    QString qstrNumber;
    QString qstrName;
    QString qstrVersion;
    QString qstrBuild;
    TBackupStore objStore;
    // The running backup: set when its settings read is asked for; the entry once the block came.
    bool boolBackupRunning = false;
    bool boolBlockReceived = false;
    TBackupEntry objPendingEntry;
    // Whether the running reset or restore write was carried out by the register.
    bool boolResetAccepted = false;
    bool boolRestoreAccepted = false;
    // The date of the copy being written back, for the outcome message.
    qint64 qint64RestoreDate = 0;
};

#endif // FORMBACKUP_H
