#ifndef PROTOCOLLOG_H
#define PROTOCOLLOG_H

// The protocol layer's log: frames at debug, joins and parts of links at info, refused and
// damaged answers at warning. Silent unless QT_LOGGING_RULES turns "kd.protocol" on.
// Frames are logged through the functions below, which mask the value of every parameter that
// holds a secret (the mail password, and the settings block that carries it) in a read's
// answer and in a write's request; the checksum over such a value is masked too, since it
// tells a short value away.

#include <QByteArray>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcProtocol)

namespace ProtocolLog
{
// Whether the value of this device parameter is kept out of the log.
bool isSecretParameter(quint16 quint16Number);

// A command frame (start byte to CRC) as hex for the log.
QByteArray request(const QByteArray& qbaFrame);
// The data of a good answer to the command frame, as hex for the log.
QByteArray answer(const QByteArray& qbaRequestFrame, const QByteArray& qbaAnswerData);
// Bytes received after the start byte (a damaged answer, an echo of the command) while the
// command frame waits for its answer, as hex for the log.
QByteArray received(const QByteArray& qbaRequestFrame, const QByteArray& qbaBytes);
} // namespace ProtocolLog

#endif // PROTOCOLLOG_H
