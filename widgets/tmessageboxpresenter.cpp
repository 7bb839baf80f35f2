#include "tmessageboxpresenter.h"

#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace
{
// The box on screen, so that messages merged into it change its text.
QPointer<QMessageBox> shownBox;
} // namespace

void TMessageBoxPresenter::install()
{
    TError::setPresenter(&TMessageBoxPresenter::present, &TMessageBoxPresenter::update,
                         &TMessageBoxPresenter::close);
}

QMessageBox* TMessageBoxPresenter::createMessageBox(const TError::Box& box)
{
    const QMessageBox::Icon icon =
        box.icon == TError::BoxIcon::Information ? QMessageBox::Information : QMessageBox::Critical;
    auto* messageBox =
        new QMessageBox(icon, box.title, box.text, QMessageBox::Ok, qobject_cast<QWidget*>(box.owner));
    if (box.plainText)
        messageBox->setTextFormat(Qt::PlainText);
    // Addresses, file names and codes can be copied from the box.
    messageBox->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!box.closeText.isEmpty())
    {
        // Renamed, it says no "OK": the style's tick would contradict a «Отмена».
        messageBox->button(QMessageBox::Ok)->setText(box.closeText);
        messageBox->button(QMessageBox::Ok)->setIcon(QIcon());
    }
    if (box.action)
    {
        messageBox->addButton(box.actionText, QMessageBox::AcceptRole);
        // Escape and the title bar's close do what the button that only closes the box does;
        // with two buttons of one role Qt would leave both doing nothing.
        messageBox->setEscapeButton(messageBox->button(QMessageBox::Ok));
    }
    return messageBox;
}

void TMessageBoxPresenter::present(const TError::Box& box)
{
    QMessageBox* messageBox = createMessageBox(box);
    shownBox = messageBox;
    messageBox->exec();
    const bool actionChosen = box.action && messageBox->clickedButton() &&
                              messageBox->clickedButton() != messageBox->button(QMessageBox::Ok) &&
                              messageBox->buttonRole(messageBox->clickedButton()) == QMessageBox::AcceptRole;
    delete messageBox;
    if (actionChosen)
        box.action();
}

void TMessageBoxPresenter::update(const TError::Box& box)
{
    if (shownBox)
        shownBox->setText(box.text);
}

void TMessageBoxPresenter::close()
{
    // No button is clicked, so the box's action does not run.
    if (shownBox)
        shownBox->reject();
}
