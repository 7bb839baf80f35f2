#include "ntabledelegate3.h"

#include "lineeditcell.h"

#include <QLineEdit>
#include <QValidator>

namespace
{
// Digits up to 65535 and nothing else. A key that would pass 65535 is refused at once: a plain
// integer validator would keep 65536 on screen as unfinished input.
class PortValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override
    {
        if (input.isEmpty())
            return Intermediate;
        for (const QChar c : input)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        bool boolOk = false;
        const uint uintPort = input.toUInt(&boolOk, 10);
        return boolOk && uintPort <= 65535 ? Acceptable : Invalid;
    }
};
} // namespace

QWidget* NTableDelegate3::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setValidator(new PortValidator(editor));
    return editor;
}

void NTableDelegate3::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // A cell that holds no number opens as 0.
    const uint uintPort = index.model()->data(index, Qt::EditRole).toUInt();
    static_cast<QLineEdit*>(editor)->setText(QString::number(uintPort));
}

void NTableDelegate3::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    LineEditCell::store(editor, model, index);
}

void NTableDelegate3::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const
{
    LineEditCell::cover(editor, option);
}
