#ifndef REFUSALBOX_H
#define REFUSALBOX_H

// The critical box with which a receipt dialog refuses its input: titled "Ошибка", the message
// as a heading, owned by the dialog, shown through the error table's presenter.

#include <QString>

class QWidget;

void showRefusal(QWidget* owner, const QString& qstrMessage);

#endif // REFUSALBOX_H
