/*
 * Overrides the four steps of Qt's cell editing: the view asks for an editor, has it placed over
 * the cell and loaded from the model, and has its value written back to the model when the edit is
 * committed.
 */
#ifndef NTABLEDELEGATE3_H
#define NTABLEDELEGATE3_H

// Cell editor of the ОФД directory's port column: a whole number from 0 to 65535.

#include <QStyledItemDelegate>

class NTableDelegate3 : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};

#endif // NTABLEDELEGATE3_H
