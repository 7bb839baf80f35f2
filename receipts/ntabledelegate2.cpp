/*
 * Makes a line edit that limits what can be typed, and leaves loading, storing and placing it to
 * the LineEditCell helpers.
 */
#include "ntabledelegate2.h"

#include "lineeditcell.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

QWidget* NTableDelegate2::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    // The validator matches the whole text: an empty cell passes and "+" may stand anywhere. The
    // editor is its parent, so both are deleted together.
    editor->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9+]{0,38}")), editor));
    editor->setMaxLength(38);
    return editor;
}

void NTableDelegate2::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    LineEditCell::load(editor, index);
}

void NTableDelegate2::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    LineEditCell::store(editor, model, index);
}

void NTableDelegate2::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const
{
    LineEditCell::cover(editor, option);
}
