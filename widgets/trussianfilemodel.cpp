/*
 * Rewrites the display text of the size and date columns and passes everything else through from
 * the source model. The raw values are read from QFileSystemModel, so no already formatted text
 * has to be parsed.
 */
#include "trussianfilemodel.h"

#include "trussianui.h"

#include <QDateTime>
#include <QFileSystemModel>

namespace
{
// The file model's columns.
constexpr int SizeColumn = 1;
constexpr int DateColumn = 3;
} // namespace

QVariant TRussianFileModel::data(const QModelIndex& index, int role) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid() ||
        (index.column() != SizeColumn && index.column() != DateColumn))
        return QIdentityProxyModel::data(index, role);
    // The file model understands only its own indexes, so the proxy's index is translated before
    // any query.
    const QModelIndex source = mapToSource(index);
    if (index.column() == DateColumn)
    {
        const QDateTime modified = files->lastModified(source);
        if (!modified.isValid())
            return QIdentityProxyModel::data(index, role);
        return TRussianUi::locale().toString(modified, QLocale::ShortFormat);
    }
    // A folder has no size, a drive's is the model's own.
    if (files->isDir(source) || !files->fileInfo(source).isFile())
        return QIdentityProxyModel::data(index, role);
    return sizeText(files->size(source));
}

QString TRussianFileModel::sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 байт").arg(bytes);
    static const char* const units[] = {"КБ", "МБ", "ГБ", "ТБ"};
    double amount = double(bytes) / 1024;
    int unit = 0;
    // 3145728 bytes start as 3072 КБ and become 3,0 after one more division, with unit at МБ. The
    // limit of 3 keeps the index inside the table, so larger amounts stay in ТБ.
    while (amount >= 1024 && unit < 3)
    {
        amount /= 1024;
        ++unit;
    }
    return TRussianUi::locale().toString(amount, 'f', 1) + QLatin1Char(' ') + QString::fromUtf8(units[unit]);
}
