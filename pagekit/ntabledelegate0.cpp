/*
 * Gives a table cell a plain line edit and moves its text between editor and model through the
 * LineEditCell helpers.
 */
#include "ntabledelegate0.h"

#include "lineeditcell.h"

#include <QLineEdit>

QWidget* NTableDelegate0::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The helpers cast the editor to QLineEdit unchecked, so this has to stay one.
    auto* editor = new QLineEdit(parent);
    editor->setMaxLength(256);
    return editor;
}

void NTableDelegate0::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    LineEditCell::load(editor, index);
}

void NTableDelegate0::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    LineEditCell::store(editor, model, index);
}

void NTableDelegate0::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const
{
    LineEditCell::cover(editor, option);
}
