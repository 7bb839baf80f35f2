#include "binaryjson.h"

namespace BinaryJson
{
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

QByteArray bytes(const QJsonDocument& document)
{
    return document.toBinaryData();
}

QJsonDocument document(const QByteArray& bytes)
{
    return QJsonDocument::fromBinaryData(bytes, QJsonDocument::Validate);
}

QT_WARNING_POP
} // namespace BinaryJson
