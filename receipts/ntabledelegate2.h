#ifndef NTABLEDELEGATE2_H
#define NTABLEDELEGATE2_H

// Cell editor of the supplier table's column 2, the phones: digits and "+", up to 38 characters.

#include <QStyledItemDelegate>

class NTableDelegate2 : public QStyledItemDelegate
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

#endif // NTABLEDELEGATE2_H
