#ifndef LINEEDITCELL_H
#define LINEEDITCELL_H

// What the directory tables' line-edit cell editors share: a line edit that shows and stores the cell's
// edit-role text and covers the cell.

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QStyleOptionViewItem>

namespace LineEditCell
{
inline void load(QWidget* editor, const QModelIndex& index)
{
    static_cast<QLineEdit*>(editor)->setText(index.model()->data(index, Qt::EditRole).toString());
}

inline void store(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index)
{
    model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
}

inline void cover(QWidget* editor, const QStyleOptionViewItem& option)
{
    editor->setGeometry(option.rect);
}
} // namespace LineEditCell

#endif // LINEEDITCELL_H
