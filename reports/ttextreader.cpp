#include "ttextreader.h"

#include "errorcodes.h"

#include <QFileInfo>

TTextReader::~TTextReader()
{
    if (isOpen())
        close();
}

quint16 TTextReader::loadFile(QString& path)
{
    const qint64 size = QFileInfo(path).size();
    if (size <= 0)
        return ErrorCode::NoData;
    // A larger file would go out with its length cut to 16 bits.
    if (size > MaxSize)
        return ErrorCode::FileTooLarge;
    if (isOpen())
        close();
    setFileName(path);
    if (!open(QIODevice::ReadOnly))
        return ErrorCode::FileReadError;
    // One byte more than allowed tells a file that grew since it was measured.
    const QByteArray read = QFile::read(MaxSize + 1);
    close();
    if (read.isEmpty())
        return ErrorCode::FileReadError;
    if (read.size() > MaxSize)
        return ErrorCode::FileTooLarge;
    qbaText = read;
    return 0;
}
