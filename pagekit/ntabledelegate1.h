/*
 * Replaces the stock cell editor with a validated line edit; the model's edit-role text goes in
 * through setEditorData and comes back through setModelData.
 */
#ifndef NTABLEDELEGATE1_H
#define NTABLEDELEGATE1_H

// Cell editor of an INN column (suppliers, ОФД servers): one to twelve digits.

#include <QStyledItemDelegate>

class NTableDelegate1 : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The editor returned has to be a QLineEdit, since the two data methods cast it unchecked.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};

#endif // NTABLEDELEGATE1_H
