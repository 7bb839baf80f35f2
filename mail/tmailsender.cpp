/*
 * Sends one HTML message to its recipients and reports how it went. start() resolves the host,
 * onResolved() builds and checks the message and waits for the TLS library, and connectTo() runs
 * the session in an SmtpClient. onFinished() then emits sent(), or shows an error box and emits
 * failed(). The object deletes itself, either on the client's closed() or in fail() when no client
 * was made, so it must be created with new and not be used after that.
 */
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
const char* const UnsafeHeaders = "Ошибка отправки почтового сообщения: в адресе отправителя, получателя "
                                  "или в теме письма есть перевод строки.";
// The server's reply as it is shown: a few lines at most.
constexpr int MaxReplyShown = 300;

MimeMessage messageOf(const TMailSender::Account& account, const QStringList& recipients,
                      const QString& qstrHtml)
{
    MimeMessage message;
    // A sender text of several addresses sends from the first: the whole list as one mailbox
    // is no address a server takes.
    message.setSender(*parseEmailAddress(account.sender.section(QLatin1Char(';'), 0, 0)));
    // The text before the first semicolon and every recipient must already be known to parse,
    // because the results are dereferenced without a test.
    message.setSubject(account.subject);
    for (const QString& recipient : recipients)
        message.addRecipient(*parseEmailAddress(recipient), MimeMessage::To);
    MimeHtml html;
    html.setHtml(qstrHtml);
    message.addPart(html);
    return message;
}
} // namespace

// The owner serves both as QObject parent and as owner of the error box, so destroying it also
// ends a sending under way. Nothing happens until start().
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
    // Escaping comes before the line breaks are turned into tags; the other order would show those
    // tags as text. It matters because the message can quote the server's reply.
    box.text = QStringLiteral("<h3>") +
               qstrMessage.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")) +
               QStringLiteral("</h3>");
    box.owner = owner;
    TError::present(box);
}

// The round trip through QTextDocument turns even a bare fragment or plain text into a complete
// HTML document.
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
    // An empty list alone marks a failed lookup; an error text that comes with addresses is not
    // looked at.
    if (addresses.isEmpty())
        return fail(qstrError);
    const MimeMessage message = messageOf(objAccount, qstrlistRecipients, qstrHtml);
    // A line break would write header lines or envelope commands of its own: nothing goes out.
    if (!message.headersSafe())
        return fail(QString::fromUtf8(UnsafeHeaders));
    // The client's socket would load the TLS library here, on this thread, the first time.
    TTlsLoader::whenLoaded(this, [this, addresses, message]() { connectTo(addresses, message); });
}

void TMailSender::connectTo(const QList<QHostAddress>& addresses, const MimeMessage& message)
{
    // The host name is passed although the addresses are known, because the certificate is checked
    // against it.
    pClient = new SmtpClient(objAccount.host, objAccount.port,
                             objAccount.ssl ? SmtpClient::SslConnection : SmtpClient::TcpConnection, this);
    pClient->setAddresses(addresses);
    // Connected before send(), which can emit both signals before it returns.
    connect(pClient, &SmtpClient::finished, this, &TMailSender::onFinished);
    // After a success this comes only once QUIT is over, so the object outlives sent() for a
    // while.
    connect(pClient, &SmtpClient::closed, this, &QObject::deleteLater);
    // The client changes LOGIN to PLAIN by itself when the server offers only PLAIN.
    pClient->send(objAccount.user, objAccount.password, SmtpClient::AuthLogin, message);
}

// Looks for the most exact cause first: a limit of the client's own, then the server's refusal,
// then the socket error. An empty result means that none is known, and failureText() puts general
// advice in its place.
QString TMailSender::reasonText(const SmtpClient& client, SmtpClient::Outcome outcome)
{
    switch (client.reason())
    {
    case SmtpClient::Reason::NoAnswer:
    {
        const int ms = client.responseTimeout();
        // Whole seconds are shown as seconds, so 30000 gives 30. A value such as 1500 stays in
        // milliseconds, since the division would cut it to 1.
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
    const QString refusal = client.refusal();
    if (!refusal.isEmpty())
    {
        QString shown = refusal.left(MaxReplyShown);
        // The ellipsis appears only when something was cut: 300 characters are shown whole, 301 as
        // 300 and the mark.
        if (shown.size() < refusal.size())
            shown += QStringLiteral("…");
        const QString answer = QStringLiteral("сервер ответил «%1»").arg(shown);
        return outcome == SmtpClient::LoginFailed
                   ? answer + QStringLiteral(". Проверьте имя пользователя и пароль.")
                   : answer;
    }
    switch (client.socketError())
    {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("сервер не принимает соединения. Проверьте адрес, номер порта и шифрование.");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("сервер не найден. Проверьте адрес.");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("сервер закрыл соединение. Проверьте номер порта и шифрование.");
    case QAbstractSocket::SslHandshakeFailedError:
        return QStringLiteral("защищённое соединение не установлено. Проверьте номер порта и шифрование.");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("сеть недоступна. Проверьте подключение к сети.");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("сервер не ответил вовремя.");
    case QAbstractSocket::UnknownSocketError:
        // This is also the value when no socket error was recorded, so it leads to the empty
        // result instead of an error code.
        break;
    default:
        return QStringLiteral("ошибка соединения (код %1). Проверьте адрес, номер порта и шифрование.")
            .arg(int(client.socketError()));
    }
    return QString();
}

QString TMailSender::failureText(SmtpClient::Outcome outcome, const SmtpClient& client,
                                 const QString& qstrHost, quint16 quint16Port)
{
    const QString server = QStringLiteral("%1, порт %2").arg(qstrHost).arg(quint16Port);
    QString text;
    switch (outcome)
    {
    case SmtpClient::Sent:
        return QString();
    case SmtpClient::CertificateRefused:
    {
        text = QStringLiteral("Ошибка подключения к серверу SMTP %1:\n").arg(server);
        // The whole list is searched for a name mismatch before the first error is quoted, so a
        // mismatch listed second is still the one shown.
        for (const QSslError& error : client.sslErrors())
            if (error.error() == QSslError::HostNameMismatch)
                return text + QStringLiteral("сертификат сервера выдан не на имя %1").arg(qstrHost);
        const QList<QSslError> errors = client.sslErrors();
        return text + QStringLiteral("сертификат сервера не принят (%1)")
                          .arg(errors.isEmpty() ? client.lastError() : errors.first().errorString());
    }
    case SmtpClient::NotEncrypted:
        return QStringLiteral("Сервер SMTP %1 не поддерживает шифрование; пароль не отправлен").arg(server);
    case SmtpClient::LoginFailed:
        text = QStringLiteral("Ошибка аутентификации на сервере SMTP %1").arg(server);
        break;
    case SmtpClient::SendFailed:
        text = QStringLiteral("Ошибка отправки почтового сообщения через сервер SMTP %1").arg(server);
        break;
    case SmtpClient::ConnectFailed:
        text = QStringLiteral("Ошибка подключения к серверу SMTP %1").arg(server);
        break;
    }
    // Only the login, sending and connection failures get here; the other outcomes have returned a
    // complete text.
    const QString reason = reasonText(client, outcome);
    return text + QStringLiteral(":\n") +
           (reason.isEmpty() ? QStringLiteral("Проверьте адрес, номер порта и шифрование.") : reason);
}

void TMailSender::onFinished(SmtpClient::Outcome outcome)
{
    if (outcome == SmtpClient::Sent)
    {
        emit sent();
        return;
    }
    // The client closed the connection before telling; the box may now wait for the person.
    const QString text = failureText(outcome, *pClient, objAccount.host, objAccount.port);
    // The client emits closed() only after this slot returns, so deletion is not yet scheduled
    // while the box is open.
    showError(pOwner, text);
    emit failed();
}

void TMailSender::fail(const QString& qstrMessage)
{
    showError(pOwner, qstrMessage);
    emit failed();
    // No client exists on this path, so no closed() will come to delete the object. Deletion is
    // deferred because the caller is still running inside one of its methods.
    deleteLater();
}
