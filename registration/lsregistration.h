#ifndef LSREGISTRATION_H
#define LSREGISTRATION_H

// The registration or re-registration report as the sending page collects it from the wizard
// and hands it to the report's command object.

#include <QString>
#include <QVector>

namespace LS
{

struct TRegistration
{
    quint16 quint16Type = 1;     // 1 registration, 18 re-registration
    QVector<quint16> qvecReason; // 1101, each 1 to 4; empty for a registration
    quint8 quint8Taxation = 0;   // 1062
    quint8 quint8Mode = 0;       // 900
    bool blnExcisable = false;   // 1207
    bool blnGambling = false;    // 1193
    bool blnLottery = false;     // 1126
    quint8 quint8Agent = 0;      // 1057
    QString qstrUser;            // 1048, 40-character blocks
    QString qstrAddress;         // 1009, 40-character blocks
    QString qstrPlace;           // 1187, lines joined by "\n"
    QString qstrRN;              // 1037
    QString qstrINN;             // 1018
    QString qstrNumberCR;        // 1013
    QString qstrSiteFNS;         // 1060
    QString qstrINNOFD;          // 1017
    QString qstrNameOFD;         // 1046
    QString qstrEmail;           // 1117
    QString qstrOperator;        // 1021, lines joined by "\n"
    QString qstrOperatorINN;     // 1203
    QString qstrAutomatNumber;   // 1036
};

} // namespace LS

#endif // LSREGISTRATION_H
