#ifndef TMAILSENDER_H
#define TMAILSENDER_H

// One HTML message through the register's e-mail account, as the e-mail page's test and the
// e-mailing of receipts both send it: the host is checked, the client connects to it as
// stored, logs in and sends; each failure is shown in its own "Ошибка" box, owned by the caller.

#include <QString>
#include <QStringList>

class QObject;

class TMailSender
{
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

    // The receipt or test text through a rich-text document, whose HTML form is sent.
    static QString htmlBody(const QString& qstrText);
    // Sends to every recipient text (each "name <address>" or an address); true when the server
    // took the message, after which the session is ended. Otherwise the box has been shown.
    static bool send(const Account& account, const QStringList& recipients, const QString& qstrHtml,
                     QObject* owner);
    // A critical "Ошибка" box with the message as its heading, as the mail's failures show.
    static void showError(QObject* owner, const QString& qstrMessage);
};

#endif // TMAILSENDER_H
