#ifndef NTABLEDELEGATE0_H
#define NTABLEDELEGATE0_H

// Cell editor of a name or address column (suppliers, ОФД servers): up to 256 characters, unchecked.

#include <QStyledItemDelegate>

class NTableDelegate0 : public QStyledItemDelegate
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

#endif // NTABLEDELEGATE0_H
