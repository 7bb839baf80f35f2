#ifndef FORMCUSTOMERDISPLAY_H
#define FORMCUSTOMERDISPLAY_H

#include "sessionnumbers.h"
#include "tbasewidget.h"

#include <QByteArray>

namespace Ui
{
class FormCustomerDisplay;
}

// Writes two lines to the customer display attached to the register (command 0xA2, data
// type 2, session 49).
class FormCustomerDisplay : public TBaseWidget
{
    Q_OBJECT

public:
    static constexpr quint16 Session = SessionNumbers::CustomerDisplay;
    static constexpr quint16 DataType = 2;

    explicit FormCustomerDisplay(QWidget* parent = nullptr);
    ~FormCustomerDisplay() override;

signals:
    void signalDisplayText(quint16 quint16Session, quint16 quint16Type, QByteArray& qbaFile);

public slots:
    void slotDisplayText();
    void slotSessionCompletedCompleted(quint16 quint16Session);

private:
    Ui::FormCustomerDisplay* ui;
    QByteArray qbaDisplay;
};

#endif // FORMCUSTOMERDISPLAY_H
