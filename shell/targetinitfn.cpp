/*
 * Puts a yes/no question, through a replaceable function shared by all instances, before the
 * initialisation signal.
 */
#include "targetinitfn.h"

#include <QMessageBox>

namespace
{
bool askWithBox(const QString& title, const QString& text)
{
    return QMessageBox::question(nullptr, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

TargetInitFN::Question& question()
{
    static TargetInitFN::Question current = askWithBox;
    return current;
}
} // namespace

void TargetInitFN::setQuestion(Question newQuestion)
{
    // An empty function brings the box back, so the call in slotInitFN has a target.
    question() = newQuestion ? std::move(newQuestion) : Question(askWithBox);
}

TargetInitFN::TargetInitFN(QObject* parent) : TBaseTarget(parent) {}

void TargetInitFN::slotInitFN()
{
    // Only tested here and taken after Yes, so a No leaves nothing to unlock.
    if (objLock.isLocked())
        return;
    // Esc and the close button answer No as well.
    if (!question()(QStringLiteral("Подтверждение"), QStringLiteral("<h3>Выполнить инициализацию ФН?</h3>")))
        return;
    objLock.lock();
    emit signalInitFN();
}
