#ifndef FORMEMAIL_H
#define FORMEMAIL_H

#include "sessionnumbers.h"
#include "tbasewidget.h"
#include "tparameterwriteback.h"

#include <QByteArray>
#include <QQueue>
#include <QString>

namespace Ui
{
class FormEmail;
}

// The e-mail account the register keeps (parameters 70 to 76): the SMTP server, port, SSL,
// login, sender and subject. The test button sends a message with what the fields hold now.
class FormEmail : public TBaseWidget
{
    Q_OBJECT

public:
    static constexpr quint16 SessionRead = SessionNumbers::EmailRead;
    static constexpr quint16 SessionWrite = SessionNumbers::EmailWrite;

    explicit FormEmail(QWidget* parent = nullptr);
    ~FormEmail() override;

signals:
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    void signalSettings(quint16 quint16Session, QQueue<quint16>& qque, QQueue<QByteArray>& qqueValue);
    void signalUpdateSettingsEmail();
    void signalOSD(QString& qstrText);

public slots:
    void slotGetSettings();
    void slotIPSMTP(quint16 quint16Session, QString& qstrValue);
    void slotPortSMTP(quint16 quint16Session, quint16 quint16Value);
    void slotSSLSMTP(quint16 quint16Session, quint16 quint16Value);
    void slotUserSMTP(quint16 quint16Session, QString& qstrValue);
    void slotPasswordSMTP(quint16 quint16Session, QString& qstrValue);
    void slotAddressEmail(quint16 quint16Session, QString& qstrValue);
    void slotSubjectEmail(quint16 quint16Session, QString& qstrValue);
    void slotSessionCompleted(quint16 quint16Session);
    void slotSave();
    void slotTest();
    void slotURL();

private:
    Ui::FormEmail* ui;
    TParameterWriteBack objWriteBack;
};

#endif // FORMEMAIL_H
