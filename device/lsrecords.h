#ifndef LSRECORDS_H
#define LSRECORDS_H

// The register's state records, byte for byte as device parameters carry them (packed,
// little-endian). TGetSettings passes them by reference without conversion; the pages read
// the fields. Times are seconds since 1970 in the register's local time; texts are IBM-866,
// ended by a zero byte or by the field's end.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstring>
#include <type_traits>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the records are the register's little-endian bytes");

namespace LS
{
// The ФН's life phase (TStatusFN::quint8Phase).
namespace PhaseFN
{
constexpr quint8 Setup = 0;
constexpr quint8 ReadyForFiscalization = 1;
constexpr quint8 Fiscal = 3;
constexpr quint8 PostFiscal = 7;
constexpr quint8 ArchiveReading = 15;
} // namespace PhaseFN

// The phase's name as both programs show it; empty for a phase the ФН does not have.
QString phaseNameFN(quint8 phase);

// Work-mode bits, as the ФН reports them (TFiscalizationResultFN::quint8WorkModes) and as a
// registration sets them.
namespace WorkMode
{
constexpr quint8 Encryption = 0x01;
constexpr quint8 Autonomous = 0x02;
constexpr quint8 Automatic = 0x04;
constexpr quint8 Services = 0x08;
constexpr quint8 BSO = 0x10;
constexpr quint8 Internet = 0x20;
} // namespace WorkMode

#pragma pack(push, 1)

// Parameter 200.
struct TStatusFN
{
    quint8 quint8Phase;        // PhaseFN
    quint8 quint8OpenDocument; // kind of the open document, 0 none
    quint8 quint8DocumentData; // 1: document data received
    quint8 quint8Shift;        // 1: open
    quint8 quint8Warnings;     // bits 0-3 and 7
    quint32 quint32LastDocumentTime;
    char charNumberFN[16];
    quint32 quint32LastDocumentNumber;
};

// Parameter 201.
struct TFiscalizationResultFN
{
    quint32 quint32Time;
    char charINN[12];
    char charRegistrationNumber[20];
    quint8 quint8TaxSystems;
    quint8 quint8WorkModes; // WorkMode bits
    quint8 quint8AgentKinds;
    quint8 quint8ExtendedModes;
    quint32 quint32DocumentNumber;
};

// Parameter 202.
struct TValidityFN
{
    quint32 quint32Validity;
    quint8 quint8RemainingRegistrations;
    quint8 quint8RegistrationsMade;
};

// Parameter 203.
struct TVersionFN
{
    char charVersion[16];
    quint8 quint8Type; // non-zero: serial, 0: debug
};

// Parameter 204.
struct TStatusInformationExchangeFN
{
    quint8 quint8ExchangeState;
    quint8 quint8ReadingState;
    quint16 quint16Messages;
    quint32 quint32FirstDocumentNumber;
    quint32 quint32FirstDocumentTime; // meaningful only with messages waiting
};

// Parameter 206.
struct TCurrentShiftParametersFN
{
    quint8 quint8ShiftState; // non-zero: open
    quint16 quint16ShiftNumber;
    quint16 quint16ReceiptNumber;
    quint32 quint32Time;           // opening or closing, 0 none
    quint32 quint32DocumentNumber; // of that opening or closing, 0 none
};

// Parameter 17: width bytes per row, height rows, mode (bit 7 set: switched off), then the
// rows top to bottom, bit 7 of each byte the leftmost dot. The rows field holds any size the
// two header bytes can state, so a reader bounded by width x height stays inside the record.
struct TLogo
{
    static constexpr int MaxRowBytes = 255 * 255;
    quint8 quint8Width;
    quint8 quint8Height;
    quint8 quint8Mode;
    quint8 quint8Rows[MaxRowBytes];
};

#pragma pack(pop)

static_assert(sizeof(TStatusFN) == 29, "parameter 200 is 29 bytes");
static_assert(sizeof(TFiscalizationResultFN) == 44, "parameter 201 is 44 bytes");
static_assert(sizeof(TValidityFN) == 6, "parameter 202 is 6 bytes");
static_assert(sizeof(TVersionFN) == 17, "parameter 203 is 17 bytes");
static_assert(sizeof(TStatusInformationExchangeFN) == 12, "parameter 204 is 12 bytes");
static_assert(sizeof(TCurrentShiftParametersFN) == 13, "parameter 206 is 13 bytes");
static_assert(sizeof(TLogo) == 3 + TLogo::MaxRowBytes, "logo header and rows");

// Fills a record from a parameter's value: a shorter value leaves the rest zero, a longer
// one is cut to the record.
template <typename Record> void fillRecord(Record& record, const QByteArray& value)
{
    static_assert(std::is_trivially_copyable<Record>::value, "records are plain bytes");
    std::memset(&record, 0, sizeof(Record));
    std::memcpy(&record, value.constData(), size_t(qMin<qint64>(value.size(), qint64(sizeof(Record)))));
}
} // namespace LS

#endif // LSRECORDS_H
