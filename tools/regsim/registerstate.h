#ifndef REGISTERSTATE_H
#define REGISTERSTATE_H

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

namespace regsim
{

// One document kept in the ФН's archive.
struct ArchiveDocument
{
    quint16 ffdType = 0;    // 1 registration, 2 shift opening, 3 receipt, 5 shift closing, 21, 31 ...
    quint16 sourceType = 0; // the 0x53 document type that made it (0 for documents made otherwise)
    quint32 number = 0;
    quint32 time = 0; // register seconds since 1970
    quint32 fiscalSign = 0;
    quint32 shift = 0;
    QByteArray tags;        // items as the register keeps them (no header)
    bool confirmed = false; // the ОФД ticket was written
    quint32 confirmationTime = 0;
    QByteArray confirmationSign; // 16 bytes of the operator's sign (tag 1078)
};

// A message that the ФН holds for the ОФД.
struct OfdMessage
{
    quint32 number = 0;
    quint32 time = 0;
    QByteArray message;
};

// Everything a register remembers. Plain data: the simulator guards it.
struct RegisterState
{
    // Identification (command 0x45).
    QString factoryNumber = QStringLiteral("00000042");
    // Parameter 10 when not empty; otherwise it reads the factory number. A register whose
    // number was stored wrongly answers the two differently.
    QString storedNumber;
    QString model = QStringLiteral("Тальвир-77Ф");
    QString maker = QStringLiteral("АО \"Тальвир\"");
    quint16 version = 19;
    quint16 build = 1207;

    // Sent in every answer.
    quint16 ecrStatus = 0;
    quint8 printerStatus = 0;

    // Stored parameters (derived ones are computed on read). Value bytes as on the wire.
    QMap<quint16, QByteArray> parameters;

    // Clock: register seconds (local wall time counted as UTC) at clockSetAt, and
    // whether it runs.
    qint64 clock = 0;
    bool clockRunning = true;

    // ФН.
    quint8 phase = 3; // 0, 1, 3, 7, 15
    bool shiftOpen = false;
    quint8 openDocument = 0; // the open-document code of the ФН status
    quint32 documentCounter = 1;
    quint32 fiscalSignSeed = 0x5EED1234;
    QString fnNumber = QStringLiteral("9999078900012345");
    quint8 warnings = 0;
    QString fnVersion = QStringLiteral("fn-2.0.1");
    quint8 fnFirmwareType = 1;
    quint32 validityEnd = 1924905600; // 31.12.2030
    quint8 reregistrationsLeft = 11;
    quint8 registrationsMade = 1;
    quint16 shiftNumber = 0;
    quint16 receiptNumber = 0;
    quint32 shiftTime = 0;
    quint32 shiftDocument = 0;
    quint8 exchangeState = 0;
    quint8 messageReadState = 0;

    // Registration data.
    quint32 registrationTime = 1700000000;
    QString inn = QStringLiteral("7701234567");
    QString rn = QStringLiteral("0000000001012345");
    quint8 taxSystems = 0x01;
    quint8 workModes = 0; // bit 1 autonomous, bit 2 automatic
    quint8 agentKinds = 0;
    quint8 extendedModes = 0;
    quint32 registrationDocument = 1;

    // Archive and ОФД queue.
    QList<ArchiveDocument> archive;
    QList<OfdMessage> ofdQueue;

    // Cash counters, kopecks.
    qint64 depositSum = 0;
    quint32 depositCount = 0;
    qint64 withdrawalSum = 0;
    quint32 withdrawalCount = 0;
    qint64 shiftStartCash = 0;
    qint64 drawerCash = 0;

    // A receipt or correction sent in portions: type and items received so far.
    quint16 pendingType = 0;
    QByteArray pendingItems;

    QJsonObject toJson() const;
    // Missing keys keep the current values; false with a message on a wrong value.
    bool mergeJson(const QJsonObject& object, QString* error);

    // A fresh register in fiscal mode with its registration report in the archive.
    static RegisterState fiscalDefaults();
};

} // namespace regsim

#endif
