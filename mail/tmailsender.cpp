#include "tmailsender.h"

#include "emailaddress.h"
#include "mimehtml.h"
#include "mimemessage.h"
#include "terror.h"
#include "thostresolver.h"
#include "ttlsloader.h"

#include <QSslError>
#include <QTextDocument>
#include <QTimer>

namespace
{
const char* const SendFailed = "Ошибка отправки почтового сообщения";
const char* const ConnectFailed = "Ошибка подключения к серверу SMTP";

MimeMessage messageOf(const TMailSender::Account& account, const QStringList& recipients,
                      const QString& qstrHtml)
{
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
    return message;
}
} // namespace

TMailSender::TMailSender(const Account& account, const QStringList& recipients, const QString& qstrHtml,
                         QObject* owner)
    : QObject(owner), objAccount(account), qstrlistRecipients(recipients), qstrHtml(qstrHtml), pOwner(owner)
{
}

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

void TMailSender::start()
{
    THostResolver::resolve(objAccount.host, this,
                           [this](const QList<QHostAddress>& addresses, const QString& qstrError)
                           { onResolved(addresses, qstrError); });
}

void TMailSender::onResolved(const QList<QHostAddress>& addresses, const QString& qstrError)
{
    if (addresses.isEmpty())
        return fail(qstrError);
    const MimeMessage message = messageOf(objAccount, qstrlistRecipients, qstrHtml);
    // A line break would write header lines or envelope commands of its own: nothing goes out.
    if (!message.headersSafe())
        return fail(QString::fromUtf8(SendFailed));
    // The client's socket would load the TLS library here, on this thread, the first time.
    TTlsLoader::whenLoaded(this, [this, addresses, message]() { connectTo(addresses, message); });
}

void TMailSender::connectTo(const QList<QHostAddress>& addresses, const MimeMessage& message)
{
    pClient = new SmtpClient(objAccount.host, objAccount.port,
                             objAccount.ssl ? SmtpClient::SslConnection : SmtpClient::TcpConnection, this);
    pClient->setAddresses(addresses);
    connect(pClient, &SmtpClient::finished, this, &TMailSender::onFinished);
    connect(pClient, &SmtpClient::closed, this, &QObject::deleteLater);
    pClient->send(objAccount.user, objAccount.password, SmtpClient::AuthLogin, message);
}

QString TMailSender::reasonText(const SmtpClient& client)
{
    switch (client.reason())
    {
    case SmtpClient::Reason::NoAnswer:
    {
        const int ms = client.responseTimeout();
        return ms % 1000 == 0 ? QStringLiteral("сервер не ответил за %1 с").arg(ms / 1000)
                              : QStringLiteral("сервер не ответил за %1 мс").arg(ms);
    }
    case SmtpClient::Reason::LongLine:
        return QStringLiteral("строка ответа сервера длиннее %1 байт").arg(SmtpClient::MaxReplyLineBytes);
    case SmtpClient::Reason::ManyLines:
        return QStringLiteral("ответ сервера длиннее %1 строк").arg(SmtpClient::MaxReplyLines);
    case SmtpClient::Reason::None:
        break;
    }
    return QString();
}

QString TMailSender::failureText(SmtpClient::Outcome outcome, const SmtpClient& client,
                                 const QString& qstrHost)
{
    QString text;
    switch (outcome)
    {
    case SmtpClient::Sent:
        return QString();
    case SmtpClient::CertificateRefused:
    {
        for (const QSslError& error : client.sslErrors())
            if (error.error() == QSslError::HostNameMismatch)
                return QString::fromUtf8(ConnectFailed) +
                       QStringLiteral(": сертификат сервера выдан не на имя %1").arg(qstrHost);
        const QList<QSslError> errors = client.sslErrors();
        return QString::fromUtf8(ConnectFailed) +
               QStringLiteral(": сертификат сервера не принят (%1)")
                   .arg(errors.isEmpty() ? client.lastError() : errors.first().errorString());
    }
    case SmtpClient::NotEncrypted:
        return QStringLiteral("Сервер не поддерживает шифрование; пароль не отправлен");
    case SmtpClient::LoginFailed:
        text = QStringLiteral("Ошибка аутентификации");
        break;
    case SmtpClient::SendFailed:
        text = QString::fromUtf8(SendFailed);
        break;
    case SmtpClient::ConnectFailed:
        text = QString::fromUtf8(ConnectFailed);
        break;
    }
    // The client's own limits say more than the step alone.
    const QString reason = reasonText(client);
    return reason.isEmpty() ? text : text + QStringLiteral(": ") + reason;
}

void TMailSender::onFinished(SmtpClient::Outcome outcome)
{
    if (outcome == SmtpClient::Sent)
    {
        emit sent();
        return;
    }
    // The client closed the connection before telling; the box may now wait for the person.
    const QString text = failureText(outcome, *pClient, objAccount.host);
    showError(pOwner, text);
    emit failed();
}

void TMailSender::fail(const QString& qstrMessage)
{
    showError(pOwner, qstrMessage);
    emit failed();
    deleteLater();
}
