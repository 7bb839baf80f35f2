#ifndef FORMPRINTNUMBER_H
#define FORMPRINTNUMBER_H

// The family of the pages that have the register print again what its ФН holds: one number
// and OK. Each member is the same form with its own heading, caption and range.

#include "tbasewidget.h"

namespace Ui
{
class FormPrintNumber;
}
class QDialogButtonBox;
class TRequestLock;

class FormPrintNumber : public TBaseWidget
{
    Q_OBJECT

public:
    struct Kind
    {
        const char* windowTitle;
        const char* heading;
        const char* caption;
        int maximum;
    };

    ~FormPrintNumber() override;

protected:
    FormPrintNumber(const Kind& kind, QWidget* parent);

    QDialogButtonBox* buttonBox() const;
    // Takes the request lock and the number to send; false while the register still works.
    bool takeNumber(int& intNumber);

private:
    Ui::FormPrintNumber* ui;
    TRequestLock* pRequestLock;
};

#endif // FORMPRINTNUMBER_H
