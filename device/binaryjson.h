#ifndef BINARYJSON_H
#define BINARYJSON_H

// Qt 5's binary JSON form, which the supplier list, the backup list, the ОФД directory and the
// registration parameter files are kept in. Qt marks the form deprecated; its use sits here
// alone, so the rest of the code builds with the deprecation warnings on.

#include <QByteArray>
#include <QJsonDocument>

namespace BinaryJson
{
// The document's bytes in the binary form.
QByteArray bytes(const QJsonDocument& document);
// The document that the bytes hold, read by our own bounded reader; a null document when they
// hold none or are damaged.
QJsonDocument document(const QByteArray& bytes);
} // namespace BinaryJson

#endif // BINARYJSON_H
