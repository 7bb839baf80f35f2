#ifndef TMAILSENDER_H
#define TMAILSENDER_H

// One HTML message through the register's e-mail account, as the e-mail page's test and the
// e-mailing of receipts both send it: the host is looked up, the client connects to it as
// stored, logs in and sends. All of it runs on the caller's thread by signals, never waiting
// there; each failure is shown in its own "Ошибка" box, owned by the caller. The sender is a
// child of the caller and deletes itself once the connection is over.

#include "mimemessage.h"
#include "smtpclient.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class TMailSender : public QObject
{
    Q_OBJECT
public:
    struct Account
    {
        QString host;
        quint16 port = 0;
        bool ssl = false;
        QString user;
        QString password;
        QString sender;
        QString subject;
    };

    // To every recipient text (each "name <address>" or an address).
    TMailSender(const Account& account, const QStringList& recipients, const QString& qstrHtml,
                QObject* owner);

    // Begins; the outcome comes later as sent() or failed(), never from inside this call.
    void start();

    // The receipt or test text through a rich-text document, whose HTML form is sent.
    static QString htmlBody(const QString& qstrText);
    // A critical "Ошибка" box with the message as its heading, as the mail's failures show; the
    // message is plain text, its line breaks kept.
    static void showError(QObject* owner, const QString& qstrMessage);
    // The heading of the box for a session with the server at host and port that ended so: the
    // step that failed, the server, and the server's reply or the cause.
    static QString failureText(SmtpClient::Outcome outcome, const SmtpClient& client, const QString& qstrHost,
                               quint16 quint16Port);
    // In words, why the session ended: the client's limit, the server's refusal or the
    // connection's failure, with what to check; empty when nothing is known.
    static QString reasonText(const SmtpClient& client, SmtpClient::Outcome outcome);

signals:
    // The server took the message (the session is then ended politely).
    void sent();
    // The box has been shown.
    void failed();

private:
    void onResolved(const QList<QHostAddress>& addresses, const QString& qstrError);
    void connectTo(const QList<QHostAddress>& addresses, const MimeMessage& message);
    void onFinished(SmtpClient::Outcome outcome);
    void fail(const QString& qstrMessage);

    Account objAccount;
    QStringList qstrlistRecipients;
    QString qstrHtml;
    QObject* pOwner;
    SmtpClient* pClient = nullptr;
};

#endif // TMAILSENDER_H
