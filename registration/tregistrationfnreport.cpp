/*
 * Builds the registration or re-registration document tag by tag, sends it, and announces the end
 * of the session once answerByRule() returns true. slotRegistrationFN() stores the session number
 * before it fills the document, and slotAnswer() takes that stored number back, so the session has
 * to stay set between sending and the answer.
 */
#include "tregistrationfnreport.h"

#include "lsrecords.h"

TRegistrationFNReport::TRegistrationFNReport(QObject* parent) : TDocumentFN(parent) {}

TRegistrationFNReport::~TRegistrationFNReport() = default;

bool TRegistrationFNReport::acceptsType(quint16 quint16Type) const
{
    return quint16Type == DocumentType::Registration || quint16Type == DocumentType::Reregistration;
}

void TRegistrationFNReport::slotRegistrationFN(ushort quint16Session_, LS::TRegistration& obj)
{
    setSession(quint16Session_);
    beginDocument(obj.quint16Type);
    // The register's identity goes with a registration and with a new ФН only.
    bool identity = obj.quint16Type == DocumentType::Registration;
    if (obj.quint16Type != DocumentType::Registration)
    {
        // Every reason goes out as a 1101 of its own. Reasons {1, 3} give two such tags and switch
        // identity on; {2} gives one and leaves 1037, 1018 and 1013 out.
        for (quint16 reason : qAsConst(obj.qvecReason))
        {
            addByte(1101, quint8(reason));
            if (reason == ReasonReplaceFN)
                identity = true;
        }
    }
    addByte(1062, obj.quint8Taxation);
    addByte(900, obj.quint8Mode);
    // A flag that is off adds no tag at all, rather than a tag with 0.
    if (obj.blnExcisable)
        addByte(1207, 1);
    if (obj.blnGambling)
        addByte(1193, 1);
    if (obj.blnLottery)
        addByte(1126, 1);
    addByte(1057, obj.quint8Agent);
    addText(1048, obj.qstrUser);
    if (!obj.qstrAddress.isEmpty())
        addText(1009, obj.qstrAddress);
    if (!obj.qstrPlace.isEmpty())
        addText(1187, obj.qstrPlace);
    if (identity)
    {
        addText(1037, obj.qstrRN);
        addText(1018, obj.qstrINN);
        addText(1013, obj.qstrNumberCR);
    }
    if (!(obj.quint8Mode & LS::WorkMode::Autonomous))
    {
        addText(1060, obj.qstrSiteFNS);
        addText(1046, obj.qstrNameOFD);
        addText(1017, obj.qstrINNOFD);
        addText(1117, obj.qstrEmail);
    }
    if (obj.quint8Mode & LS::WorkMode::Automatic)
    {
        if (!obj.qstrAutomatNumber.isEmpty())
            addText(1036, obj.qstrAutomatNumber);
    }
    else
    {
        addText(1021, obj.qstrOperator);
        if (!obj.qstrOperatorINN.isEmpty())
            addText(1203, obj.qstrOperatorINN);
    }
    sendDocument();
}

void TRegistrationFNReport::slotAnswer(uchar quint8Command, ushort quint16ECRStatus, ushort quint16Result,
                                       uchar quint8PrinterStatus, QByteArray& qbaAnswer)
{
    if (!answerByRule(quint8Command, quint16ECRStatus, quint16Result, quint8PrinterStatus, qbaAnswer))
        return;
    const quint16 session = getSession();
    // The number is copied before it is cleared because the signal carries it. Clearing before the
    // emit lets a directly connected slot start a new report without losing its session.
    clearSession();
    emit signalSessionCompleted(session);
}
