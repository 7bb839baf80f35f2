#include "mimehtml.h"

QByteArray MimeHtml::toBytes() const
{
    QByteArray bytes("Content-Type: text/html; charset=utf-8\r\n"
                     "Content-Transfer-Encoding: base64\r\n"
                     "\r\n");
    // Lines of 76 characters, as MIME asks of base64.
    const QByteArray encoded = qstrHtml.toUtf8().toBase64();
    for (int at = 0; at < encoded.size(); at += 76)
        bytes += encoded.mid(at, 76) + "\r\n";
    return bytes;
}
