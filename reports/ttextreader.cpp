/*
 * Reads a text whole and prepares its bytes for the printer. Both loads wrap their source in a
 * TUserFile limited to MaxSize and pass it to take(), which turns the status into an error code or
 * stores what forPrinting() returns.
 */
#include "ttextreader.h"

#include "errorcodes.h"
#include "lmathf.h"
#include "tuserfile.h"

#include <QTextCodec>

TTextReader::~TTextReader()
{
    if (isOpen())
        close();
}

quint16 TTextReader::loadFile(QString& path)
{
    // A larger file would go out with its length cut to 16 bits.
    return take(TUserFile(path, MaxSize));
}

quint16 TTextReader::load(QIODevice& device, const QString& name)
{
    return take(TUserFile(device, name, MaxSize));
}

// The text and the encoding note change only on a non-empty successful read, while the reason is
// cleared on every attempt.
quint16 TTextReader::take(const TUserFile& file)
{
    qstrReason.clear();
    switch (file.status())
    {
    case TUserFile::Status::Read:
    {
        if (file.bytes().isEmpty())
            return ErrorCode::NoData;
        bool converted = false;
        qbaText = forPrinting(file.bytes(), &converted);
        qstrEncoding = converted
                           ? QStringLiteral("Файл в кодировке UTF-8: для печати он преобразован в IBM-866.")
                           : QStringLiteral("Файл печатается как есть (кодировка ККТ — IBM-866).");
        return 0;
    }
    case TUserFile::Status::TooLarge:
        return ErrorCode::FileTooLarge;
    case TUserFile::Status::Missing:
        qstrReason = file.reason();
        return ErrorCode::NoData;
    default:
        qstrReason = file.reason();
        return ErrorCode::FileReadError;
    }
}

QByteArray TTextReader::forPrinting(const QByteArray& bytes, bool* converted)
{
    *converted = false;
    // Plain ASCII has the same bytes in both encodings, so it goes back as it is and is not
    // reported as converted.
    bool plainAscii = true;
    for (char byte : bytes)
        if (uchar(byte) >= 0x80)
        {
            plainAscii = false;
            break;
        }
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    if (plainAscii || !utf8)
        return bytes;
    QTextCodec::ConverterState state;
    QString text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    // remainingChars catches a sequence cut off at the end. The bytes D0 96 are valid and become
    // one character, Ж; a lone 86, which is Ж in IBM-866, is invalid UTF-8 and passes through
    // untouched.
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return bytes;
    // An editor's byte-order mark is no character to print.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    *converted = true;
    return toIbm866(text);
}
