/*
 * Edits a table cell in a line edit whose validator limits what can be typed, and exchanges its
 * text with the model through the LineEditCell helpers.
 */
#include "ntabledelegate1.h"

#include "lineeditcell.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

QWidget* NTableDelegate1::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    // The pattern has to match the whole text, so a letter or a thirteenth digit is refused. The
    // editor is the validator's parent and deletes it.
    editor->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]\\d{0,11}")), editor));
    return editor;
}

void NTableDelegate1::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    LineEditCell::load(editor, index);
}

void NTableDelegate1::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    LineEditCell::store(editor, model, index);
}

void NTableDelegate1::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const
{
    LineEditCell::cover(editor, option);
}
