#ifndef FORMREPORTEGAIS_H
#define FORMREPORTEGAIS_H

// The EGAIS sub-report of a receipt (document type 80), or, with the program setting "Report",
// that of the last receipt (type 81) with only the signature and the address.

#include "tbasewidget.h"

#include <QDate>
#include <QTime>

namespace Ui
{
class FormReportEGAIS;
}
class TRequestLock;

class FormReportEGAIS : public TBaseWidget
{
    Q_OBJECT

public:
    explicit FormReportEGAIS(QWidget* parent = nullptr);
    ~FormReportEGAIS() override;

signals:
    void signalReportEGAIS(QString& qstrShift, QString& qstrCheck, QDate& objDate, QTime& objTime,
                           QString& qstrKEP, QString& qstrURL);
    void signalLastReportEGAIS(QString& qstrKEP, QString& qstrURL);

public slots:
    // Sets the rows for the variant chosen now, then comes to the front as every page does.
    void slotGoToPage();
    void slotReportEGAIS();

private:
    static int reportMode();
    // OK only with a whole signature of 128 hexadecimal digits: a part of one would go to the
    // register as if it were whole.
    void updateOk();

    Ui::FormReportEGAIS* ui;
    TRequestLock* pRequestLock;
};

#endif // FORMREPORTEGAIS_H
