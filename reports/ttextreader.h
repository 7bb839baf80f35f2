#ifndef TTEXTREADER_H
#define TTEXTREADER_H

// A text file read whole, kept as bytes for printing. The bytes of the last good read stay until
// another read succeeds.

#include <QByteArray>
#include <QFile>

class TTextReader : public QFile
{
public:
    // The most that fits one 0xA2 command behind its type and length.
    static constexpr qint64 MaxSize = 65528;

    TTextReader() = default;
    ~TTextReader() override;

    // 0, or the error code: 0x100C empty or missing, 0x1021 too large (left unread),
    // 0x100B not readable.
    quint16 loadFile(QString& path);
    QByteArray& bytes() { return qbaText; }

private:
    QByteArray qbaText;
};

#endif // TTEXTREADER_H
