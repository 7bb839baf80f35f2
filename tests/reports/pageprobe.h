#ifndef PAGEPROBE_H
#define PAGEPROBE_H

// What the report pages' tests build and read alike: the document tag lists the register should
// receive, the page's OK button, and the counters table as one line per row.

#include <QByteArray>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <QTextCodec>
#include <QtEndian>

namespace PageProbe
{
inline QByteArray u16(quint16 value)
{
    QByteArray out(2, '\0');
    qToLittleEndian<quint16>(value, reinterpret_cast<uchar*>(out.data()));
    return out;
}

inline QByteArray item(quint16 tag, const QByteArray& value)
{
    return u16(tag) + u16(quint16(value.size())) + value;
}

inline QByteArray document(quint16 type, const QByteArray& items)
{
    return u16(type) + u16(quint16(items.size())) + items;
}

inline QByteArray ibm866(const QString& text)
{
    return QTextCodec::codecForName("IBM 866")->fromUnicode(text);
}

inline QPushButton* okButton(QWidget* page, const char* box)
{
    return page->findChild<QDialogButtonBox*>(QString::fromLatin1(box))->button(QDialogButtonBox::Ok);
}

// Each row as "label = value", or the caption alone.
inline QStringList rows(const QWidget* page)
{
    const auto* table = page->findChild<QTableWidget*>(QStringLiteral("tableWidgetTotalCounters"));
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row)
    {
        QString line = table->item(row, 0) ? table->item(row, 0)->text() : QString();
        if (table->item(row, 1))
            line += QStringLiteral(" = ") + table->item(row, 1)->text();
        out << line;
    }
    return out;
}
} // namespace PageProbe

#endif // PAGEPROBE_H
