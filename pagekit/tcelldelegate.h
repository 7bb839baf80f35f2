#ifndef TCELLDELEGATE_H
#define TCELLDELEGATE_H

// Cell editor of the directory tables (suppliers, ОФД servers): a line edit over the cell that
// shows and stores its edit-role text. A column differs from another only in what its editor
// lets through (a validator, a length) and, for numbers, in how a cell's text opens.

#include <QStyledItemDelegate>

#include <functional>

class QValidator;

class TCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Makes the validator of one editor, owned by the given editor.
    using Validator = std::function<QValidator*(QObject* editor)>;
    // The text an editor opens with, made from the cell's edit-role value.
    using Opening = std::function<QString(const QVariant& value)>;

    explicit TCellDelegate(QObject* parent = nullptr, Validator validator = Validator(),
                           int maxLength = DefaultMaxLength, Opening opening = Opening());

    // Only what the whole pattern matches, or could match once completed.
    static Validator pattern(const QString& qstrPattern);
    // The columns both directories have: a name or an address (up to 256 characters, unchecked)
    // and an INN (one to twelve digits).
    static TCellDelegate* nameCell(QObject* parent);
    static TCellDelegate* innCell(QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // A line edit's own bound.
    static constexpr int DefaultMaxLength = 32767;

private:
    Validator makeValidator;
    int intMaxLength;
    Opening opening;
};

#endif // TCELLDELEGATE_H
