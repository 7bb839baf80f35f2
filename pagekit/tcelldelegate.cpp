/*
 * Edits table cells through a line edit whose special behaviour is injected as functions.
 * createEditor() builds the field with its optional validator and length limit, setEditorData()
 * fills it from the edit role, and setModelData() writes the text back to the same role as a
 * string.
 */
#include "tcelldelegate.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

TCellDelegate::TCellDelegate(QObject* parent, Validator validator, int maxLength, Opening opening)
    : QStyledItemDelegate(parent), makeValidator(std::move(validator)), intMaxLength(maxLength),
      opening(std::move(opening))
{
}

TCellDelegate::Validator TCellDelegate::pattern(const QString& qstrPattern)
{
    // The pattern is captured by value because the function runs later, once per opened editor.
    // The editor becomes the validator's parent and deletes it.
    return [qstrPattern](QObject* editor)
    { return new QRegularExpressionValidator(QRegularExpression(qstrPattern), editor); };
}

TCellDelegate* TCellDelegate::nameCell(QObject* parent)
{
    return new TCellDelegate(parent, Validator(), 256);
}

TCellDelegate* TCellDelegate::innCell(QObject* parent)
{
    return new TCellDelegate(parent, pattern(QStringLiteral("[0-9]\\d{0,11}")));
}

QWidget* TCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    if (makeValidator)
        editor->setValidator(makeValidator(editor));
    editor->setMaxLength(intMaxLength);
    return editor;
}

void TCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QVariant value = index.model()->data(index, Qt::EditRole);
    // The cast relies on createEditor() returning a QLineEdit. Without an opening function the
    // value's own string form is used.
    static_cast<QLineEdit*>(editor)->setText(opening ? opening(value) : value.toString());
}

void TCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
}

void TCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                         const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
