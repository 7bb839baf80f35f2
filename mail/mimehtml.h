#ifndef MIMEHTML_H
#define MIMEHTML_H

// One HTML part of a message, sent as UTF-8 in base64.

#include <QByteArray>
#include <QString>

class MimeHtml
{
public:
    explicit MimeHtml(const QString& qstrHtml = QString()) : qstrHtml(qstrHtml) {}

    void setHtml(const QString& html) { qstrHtml = html; }
    QString getHtml() const { return qstrHtml; }

    // The part's headers, a blank line and its encoded body, every line ending in CRLF.
    QByteArray toBytes() const;

private:
    QString qstrHtml;
};

#endif // MIMEHTML_H
