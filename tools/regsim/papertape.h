#ifndef PAPERTAPE_H
#define PAPERTAPE_H

// What the register prints, as text. A real register prints receipts and reports on paper; the
// simulator appends the same content, one block per document, to a text file so that a person
// trying the programs without hardware sees what was printed.

#include "regsimtags.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace regsim
{

class PaperTape
{
public:
    // Characters per printed line.
    static constexpr int Width = 42;

    // Empty: nothing is printed.
    void setFile(const QString& path) { m_path = path; }
    QString file() const { return m_path; }

    // Appends one block: a rule, the header, the lines, the footer; written and closed at once,
    // so that `tail -f` shows it as soon as the register answered.
    bool print(const QStringList& header, const QStringList& lines, const QStringList& footer) const;

    // The items of a fiscal document as printed lines: goods, totals, payments, cashier.
    static QStringList documentLines(const QList<TagItem>& items);
    // The stored logo (width in bytes, height, mode, rows) as a box of characters.
    static QStringList logoLines(const QByteArray& logo);
    // A line with text on the left and an amount on the right.
    static QString amountLine(const QString& left, const QString& right);
    static QString centred(const QString& text);
    static QString money(quint64 kopecks);
    // Register seconds shown as the register's clock reading.
    static QString clockText(quint32 seconds);

private:
    QString m_path;
};

} // namespace regsim

#endif
