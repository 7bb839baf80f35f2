/*
 * Keeps the typed text and the numeric value apart while the text is not an amount. Validation
 * parses the text to an integer count and compares it with the scaled bounds; the outcome decides
 * whether focus, Enter, show, hide and activation events reach QDoubleSpinBox or bypass it.
 * Changes of text, visibility or enabled state emit amountStateChanged, on which guard()
 * recomputes the button, its tip and the label from the boxes' refusal reasons.
 */
#include "tamountspinbox.h"

#include "lmathf.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace
{
// Longer texts are refused key by key: no amount needs them.
constexpr int MaxTextLength = 24;

// Brings a bound to the integer scale of the parsed text, so validate() compares whole numbers and
// not doubles. Three places go through thousandths, other settings through kopecks.
qint64 scaled(double value, int places)
{
    return places == 3 ? quantityToThousandths(value) : moneyToKopecks(value);
}
} // namespace

TAmountSpinBox::TAmountSpinBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    connect(lineEdit(), &QLineEdit::textChanged, this, &TAmountSpinBox::amountStateChanged);
}

QValidator::State TAmountSpinBox::validate(QString& text, int& pos) const
{
    Q_UNUSED(pos)
    if (text.size() > MaxTextLength)
        return QValidator::Invalid;
    qint64 count = 0;
    // Text that does not parse, or is out of range below, is Intermediate and not Invalid: the
    // line edit then accepts the keystroke and keeps the text, while hasAcceptableInput() turns
    // false.
    if (!parseFixedPoint(text, decimals(), count))
        return QValidator::Intermediate;
    if (count < scaled(minimum(), decimals()) || count > scaled(maximum(), decimals()))
        return QValidator::Intermediate;
    return QValidator::Acceptable;
}

double TAmountSpinBox::valueFromText(const QString& text) const
{
    qint64 count = 0;
    // Text that does not parse yields the current value, so the number behind the box stays put
    // while the text is wrong.
    if (!parseFixedPoint(text, decimals(), count))
        return value();
    return decimals() == 3 ? thousandthsToQuantity(count) : kopecksToMoney(count);
}

QString TAmountSpinBox::textFromValue(double value) const
{
    if (decimals() == 3)
        return quantityText(value);
    if (decimals() == 2)
        return moneyText(value);
    return QString::number(value, 'f', decimals());
}

void TAmountSpinBox::fixup(QString& text) const
{
    Q_UNUSED(text)
}

void TAmountSpinBox::setVisible(bool visible)
{
    // The base call comes first so that listeners to the signal already read the new hidden state
    // in refusesInput().
    QDoubleSpinBox::setVisible(visible);
    emit amountStateChanged();
}

bool TAmountSpinBox::holdsAmount() const
{
    return hasAcceptableInput();
}

bool TAmountSpinBox::refusesInput() const
{
    // isHidden() stays false when just a parent is out of view, so a box on a covered page still
    // refuses.
    return isEnabled() && !isHidden() && !holdsAmount();
}

bool TAmountSpinBox::allAmounts(const QList<TAmountSpinBox*>& boxes)
{
    for (const TAmountSpinBox* box : boxes)
        if (box->refusesInput())
            return false;
    return true;
}

void TAmountSpinBox::guard(QWidget* button, const QList<TAmountSpinBox*>& boxes, QLabel* why)
{
    // Weak pointers let the lambda outlive the boxes and the label. The button needs none: it is
    // the context of the connections, which end when it is destroyed.
    QList<QPointer<TAmountSpinBox>> watched;
    for (TAmountSpinBox* box : boxes)
        watched << box;
    QPointer<QLabel> label(why);
    auto update = [button, watched, label]
    {
        QStringList reasons;
        for (const QPointer<TAmountSpinBox>& box : watched)
            if (box && box->refusesInput())
            {
                QString reason = box->refusalReason();
                const QString caption = box->caption();
                if (!caption.isEmpty() && !reason.isEmpty())
                {
                    // Joins caption and reason into one sentence: «Цена» with "Введите число."
                    // becomes "В поле «Цена» введите число."
                    reason[0] = reason.at(0).toLower();
                    reason = QStringLiteral("В поле «%1» %2").arg(caption, reason);
                }
                reasons << reason;
            }
        const QString text = reasons.join(QLatin1Char('\n'));
        button->setEnabled(reasons.isEmpty());
        button->setToolTip(reasons.isEmpty() ? QString() : QStringLiteral("Кнопка недоступна: ") + text);
        if (label)
        {
            label->setText(text);
            label->setVisible(!reasons.isEmpty());
        }
    };
    for (TAmountSpinBox* box : boxes)
        connect(box, &TAmountSpinBox::amountStateChanged, button, update);
    // Sets the starting state, since the signal reports just later changes.
    update();
}

QString TAmountSpinBox::caption() const
{
    const QWidget* form = window();
    for (const QGridLayout* grid : form->findChildren<QGridLayout*>())
        for (int index = 0; index < grid->count(); ++index)
        {
            QLayoutItem* item = grid->itemAt(index);
            // The box may sit in the grid cell itself or in a layout nested in that cell; deeper
            // nesting is not searched.
            const bool here =
                item->widget() == this ||
                (item->layout() && item->layout()->indexOf(const_cast<TAmountSpinBox*>(this)) >= 0);
            if (!here)
                continue;
            int row = 0;
            int column = 0;
            int rowSpan = 0;
            int columnSpan = 0;
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            QLayoutItem* left = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr;
            const auto* caption = left ? qobject_cast<QLabel*>(left->widget()) : nullptr;
            // The first grid that holds the box settles the answer: without a label directly to
            // its left, the caption is empty.
            if (!caption)
                return QString();
            QString text = caption->text().trimmed();
            if (text.endsWith(QLatin1Char(':')))
                text.chop(1);
            return text;
        }
    return QString();
}

QString TAmountSpinBox::refusalText()
{
    return QStringLiteral("Число введено неверно: только цифры и одна запятая или точка.");
}

QString TAmountSpinBox::refusalReason() const
{
    if (holdsAmount())
        return QString();
    const QString text = lineEdit()->text();
    if (text.isEmpty())
        return QStringLiteral("Введите число.");
    // The checks run from the grossest fault to the finest: a foreign character, the count of
    // marks and digits, surplus decimals, then the bounds. With two places, "1 000" stops at the
    // space, "1,2,3" fails on two marks, and "1,234" has three decimals typed and gets the message
    // about too many.
    int marks = 0;
    int digits = 0;
    int decimalsTyped = 0;
    for (const QChar c : text)
    {
        if (c == QLatin1Char(',') || c == QLatin1Char('.'))
        {
            ++marks;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return refusalText();
        ++digits;
        if (marks > 0)
            ++decimalsTyped;
    }
    if (marks > 1 || digits == 0)
        return refusalText();
    if (decimalsTyped > decimals())
        return QStringLiteral("Не больше %1 знаков после запятой.").arg(decimals());
    // Digits and one mark, but beyond the box's bounds.
    return QStringLiteral("Число должно быть от %1 до %2.")
        .arg(textFromValue(minimum()), textFromValue(maximum()));
}

void TAmountSpinBox::focusOutEvent(QFocusEvent* event)
{
    if (holdsAmount())
    {
        QDoubleSpinBox::focusOutEvent(event);
        return;
    }
    // The spin box would put its last value back; the text stays for the person to mend.
    QCoreApplication::sendEvent(lineEdit(), event);
    // Goes straight to QWidget to step over the spin box's handler, which would normally pass the
    // event to the line edit; hence the separate send above.
    QWidget::focusOutEvent(event);
}

void TAmountSpinBox::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return) && !holdsAmount())
    {
        // Passed on to the form, whose OK the guard holds disabled.
        event->ignore();
        return;
    }
    QDoubleSpinBox::keyPressEvent(event);
}

void TAmountSpinBox::showEvent(QShowEvent* event)
{
    // Shown again (its page back in front), a spin box would write its last value over the text.
    if (holdsAmount())
        QDoubleSpinBox::showEvent(event);
    else
        QWidget::showEvent(event);
}

void TAmountSpinBox::hideEvent(QHideEvent* event)
{
    // Its page going away would make the spin box take its last value.
    if (holdsAmount())
        QDoubleSpinBox::hideEvent(event);
    else
        QWidget::hideEvent(event);
}

void TAmountSpinBox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && !holdsAmount())
    {
        // Another window in front would make the spin box put its last value back.
        QWidget::changeEvent(event);
        return;
    }
    QDoubleSpinBox::changeEvent(event);
    // A disabled box does not refuse input, so switching it on or off can change the guard's
    // verdict.
    if (event->type() == QEvent::EnabledChange)
        emit amountStateChanged();
}
