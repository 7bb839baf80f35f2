#ifndef FORMPRINTCODE_H
#define FORMPRINTCODE_H

// The family of the code printing pages: one input line and OK. Each member is the same form
// with its own heading, input, validator and type code; the register draws the code, so the
// page sends what was typed, unchecked, and keeps it for a correction after a refusal.

#include "tbasewidget.h"

namespace Ui
{
class FormPrintCode;
}
class QDialogButtonBox;
class QLineEdit;
class TRequestLock;

class FormPrintCode : public TBaseWidget
{
    Q_OBJECT

public:
    struct Kind
    {
        const char* inputName;
        const char* heading;
        const char* validator; // nullptr: none
        int maxLength;
        const char* initialText;
        quint16 type;
        bool narrow; // bar codes: a short line
    };

    ~FormPrintCode() override;

    quint16 codeType() const { return kind.type; }

protected:
    FormPrintCode(const Kind& kind, QWidget* parent);

    QDialogButtonBox* buttonBox() const;
    // Takes the request lock and the text to send; false while the register still works.
    bool takeCode(QString& qstrCode);

private:
    Ui::FormPrintCode* ui;
    Kind kind;
    TRequestLock* pRequestLock;
};

#endif // FORMPRINTCODE_H
