#ifndef TTEXTREADER_H
#define TTEXTREADER_H

// A text file read whole, kept as bytes for printing. The bytes of the last good read stay until
// another read succeeds.

#include <QByteArray>
#include <QFile>

class TUserFile;

class TTextReader : public QFile
{
public:
    // The most that fits one 0xA2 command behind its type and length.
    static constexpr qint64 MaxSize = 65528;

    TTextReader() = default;
    ~TTextReader() override;

    // 0, or the error code: 0x100C empty or missing, 0x1021 too large (left unread),
    // 0x100B not readable.
    // Only a regular file is opened: a pipe, a device or a folder is refused unread.
    quint16 loadFile(QString& path);
    // The same from bytes that come from elsewhere (a buffer, a stream); name stands for the file.
    quint16 load(QIODevice& device, const QString& name);
    QByteArray& bytes() { return qbaText; }
    // Why the last load failed, beyond what its code says; empty when the code says it all.
    QString reason() const { return qstrReason; }
    // How the last good file's bytes were taken, for the page to say.
    QString encodingNote() const { return qstrEncoding; }

    // The register prints IBM-866: text that is valid UTF-8 with characters beyond ASCII is
    // converted (a character it lacks becomes one substitute byte); anything else goes as it is.
    // converted tells which happened.
    static QByteArray forPrinting(const QByteArray& bytes, bool* converted);

private:
    quint16 take(const TUserFile& file);

    QByteArray qbaText;
    QString qstrReason;
    QString qstrEncoding;
};

#endif // TTEXTREADER_H
