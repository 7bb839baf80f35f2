#ifndef TRUSSIANFILEMODEL_H
#define TRUSSIANFILEMODEL_H

// The list of Qt's own file dialog, dated and sized the Russian way. Qt's file model writes both
// in the system's locale, which setting the program's default locale does not reach; this proxy
// sits between the dialog's views and that model and writes them again.

#include <QIdentityProxyModel>

class TRussianFileModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // «804 байт», «1,5 КБ», «3,0 МБ».
    static QString sizeText(qint64 bytes);
};

#endif // TRUSSIANFILEMODEL_H
