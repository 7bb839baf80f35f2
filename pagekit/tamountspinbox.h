#ifndef TAMOUNTSPINBOX_H
#define TAMOUNTSPINBOX_H

// The box of every amount and quantity field. It reads what is typed with one rule whatever the
// system locale: "," and "." alike as the decimal mark, never a group separator (parseFixedPoint),
// and writes its value as the tables and totals do ("1000.50"). A text that is not an amount
// stays in the field as typed and the field is not acceptable: the box never turns it into
// another number (when it loses focus, on Enter, behind another window, with its page hidden
// and shown again), so "1 000,50" cannot become 1.00 or 100050.00. guard() keeps the form's OK
// disabled meanwhile.

#include <QDoubleSpinBox>
#include <QList>

class QLabel;

class TAmountSpinBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit TAmountSpinBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& text, int& pos) const override;
    double valueFromText(const QString& text) const override;
    QString textFromValue(double value) const override;
    // Typed text is never rewritten.
    void fixup(QString& text) const override;
    void setVisible(bool visible) override;

    // The field takes part in its form (shown and enabled) and holds no amount.
    bool refusesInput() const;
    // True when no box of the list refuses its input.
    static bool allAmounts(const QList<TAmountSpinBox*>& boxes);
    // The button is enabled exactly while every box of the list that takes part holds an
    // amount. The button should not be one a request lock holds: lock its parent instead.
    // Meanwhile the button's tip, and the label when one is given (shown only then), say which
    // field refuses and why, so that a greyed OK is never a riddle.
    static void guard(QWidget* button, const QList<TAmountSpinBox*>& boxes, QLabel* why = nullptr);
    // The caption beside the box in its form's grid, without a trailing colon; empty without one.
    QString caption() const;
    // What a form says when it is asked for its values while a field holds no number.
    static QString refusalText();
    // Why this box's text is not an amount, in a sentence; empty while it holds one.
    QString refusalReason() const;

signals:
    // The text, the enabled state or the visibility changed: whether it holds an amount may have.
    void amountStateChanged();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool holdsAmount() const;
};

#endif // TAMOUNTSPINBOX_H
