/*
 * Shows a TError::Box as a modal QMessageBox, once install has registered present with TError.
 */
#include "tmessageboxpresenter.h"

#include <QMessageBox>

void TMessageBoxPresenter::install()
{
    TError::setPresenter(&TMessageBoxPresenter::present);
}

QMessageBox* TMessageBoxPresenter::createMessageBox(const TError::Box& box)
{
    const QMessageBox::Icon icon =
        box.icon == TError::BoxIcon::Information ? QMessageBox::Information : QMessageBox::Critical;
    // An owner that is null or not a widget casts to null, and the box then has no parent.
    auto* messageBox =
        new QMessageBox(icon, box.title, box.text, QMessageBox::Ok, qobject_cast<QWidget*>(box.owner));
    if (box.plainText)
        messageBox->setTextFormat(Qt::PlainText);
    return messageBox;
}

void TMessageBoxPresenter::present(const TError::Box& box)
{
    QMessageBox* messageBox = createMessageBox(box);
    // Blocks until the box is closed, so it can be deleted right after.
    messageBox->exec();
    delete messageBox;
}
