#ifndef FORMEXTCORRECTION_H
#define FORMEXTCORRECTION_H

// The correction receipt with goods lines: the sales receipt's flow with the correction basis
// (date, number, type) taken at payment, and the refund signs offered only from ФФД 3 on.
// Sent whole or, in portion mode, line by line, to the correction document object.

#include "treceiptpage.h"

namespace Ui
{
class FormExtCorrection;
}

class FormExtCorrection : public TReceiptPage
{
    Q_OBJECT
public:
    // Session numbers of the page's reads.
    enum Session : quint16
    {
        SessionStatus = 13,
        SessionRegistration = 33,
        SessionRequisites = 76,
        SessionAfterDocument = 37,
        SessionAfterPortion = 14
    };

    explicit FormExtCorrection(QWidget* parent = nullptr);
    ~FormExtCorrection() override;

signals:
    void signalCorrection(LS::TCheck& objCheck);
    void signalPartionCorrection(LS::TCheck& objCheck);

public slots:
    void slotExtCorrection();

private:
    void askCashier() override;
    bool askGoods(LS::TGoods& goods, QStringList& columns) override;
    void takeRequisites() override;
    void emitDocument(bool boolPortion) override;

    Ui::FormExtCorrection* ui;
};

#endif // FORMEXTCORRECTION_H
