#include "tmailsender.h"

#include "emailaddress.h"
#include "mimehtml.h"
#include "mimemessage.h"
#include "smtpclient.h"
#include "terror.h"
#include "thostresolver.h"

#include <QTextDocument>

namespace
{
bool failed(QObject* owner, const QString& qstrMessage)
{
    TMailSender::showError(owner, qstrMessage);
    return false;
}
} // namespace

void TMailSender::showError(QObject* owner, const QString& qstrMessage)
{
    TError::Box box;
    box.icon = TError::BoxIcon::Critical;
    box.title = QStringLiteral("Ошибка");
    box.text = QStringLiteral("<h3>") + qstrMessage.toHtmlEscaped() + QStringLiteral("</h3>");
    box.owner = owner;
    TError::present(box);
}

QString TMailSender::htmlBody(const QString& qstrText)
{
    QTextDocument document;
    document.setHtml(qstrText);
    return document.toHtml();
}

bool TMailSender::send(const Account& account, const QStringList& recipients, const QString& qstrHtml,
                       QObject* owner)
{
    QString error;
    if (!THostResolver::resolves(account.host, &error))
        return failed(owner, error);

    MimeMessage message;
    // A sender text of several addresses sends from the first: the whole list as one mailbox
    // is no address a server takes.
    message.setSender(*parseEmailAddress(account.sender.section(QLatin1Char(';'), 0, 0)));
    message.setSubject(account.subject);
    for (const QString& recipient : recipients)
        message.addRecipient(*parseEmailAddress(recipient), MimeMessage::To);
    MimeHtml html;
    html.setHtml(qstrHtml);
    message.addPart(html);
    const QString sendFailed = QStringLiteral("Ошибка отправки почтового сообщения");
    // A line break would write header lines or envelope commands of its own: nothing goes out.
    if (!message.headersSafe())
        return failed(owner, sendFailed);

    // The connection is closed before any box is shown.
    QString failure;
    {
        SmtpClient client(account.host, account.port,
                          account.ssl ? SmtpClient::SslConnection : SmtpClient::TcpConnection);
        if (!client.connectToHost())
            failure = QStringLiteral("Ошибка подключения к серверу SMTP");
        else if (!client.login(account.user, account.password, SmtpClient::AuthLogin))
            failure = QStringLiteral("Ошибка аутентификации");
        else if (!client.sendMail(message))
            failure = sendFailed;
        else
            client.quit();
    }
    return failure.isEmpty() || failed(owner, failure);
}
