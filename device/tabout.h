#ifndef TABOUT_H
#define TABOUT_H

// Identification of the register (command 0x45): factory number, model, maker, firmware
// version and build. The links' device probes decode the same answer without the layer.

#include "readonlycommands.h"
#include "tprotocol.h"

#include <QString>

class TAbout : public TProtocol
{
    Q_OBJECT
public:
    static constexpr quint8 Command = ReadOnlyCommands::About;
    // The answer's full length; a shorter one is decoded as far as it goes.
    static constexpr int AnswerSize = 84;

    struct Identity
    {
        QString frNumber;
        QString name;
        QString manufacturer;
        QString version;
        QString build;
    };
    // Decodes an identification answer without any object; fields the answer does not
    // reach stay empty. Bytes past the 84 (a frame's CRC, say) are not looked at.
    static Identity decodeAnswer(const QByteArray& answer);

    explicit TAbout(QObject* parent = nullptr);
    ~TAbout() override;

    void processAnswer(quint16 ECRStatus, quint8 printerStatus, QByteArray answer) override;

    // Decodes into the five members, without any signal.
    void parseAnswer(QByteArray answer);

    QString getFRNumber() const { return qstrFRNumber; }
    QString getName() const { return qstrName; }
    QString getManufacturer() const { return qstrManufacturer; }
    QString getVersion() const { return qstrVersion; }
    QString getBuild() const { return qstrBuild; }
    void setFRNumber(const QString& text) { qstrFRNumber = text; }
    void setName(const QString& text) { qstrName = text; }
    void setManufacturer(const QString& text) { qstrManufacturer = text; }
    void setVersion(const QString& text) { qstrVersion = text; }
    void setBuild(const QString& text) { qstrBuild = text; }

signals:
    void signalAbout(quint16 quint16Session, QString& qstrFRNumber, QString& qstrName,
                     QString& qstrManufacturer, QString& qstrVersion, QString& qstrBuild);

private:
    QString qstrFRNumber;
    QString qstrName;
    QString qstrManufacturer;
    QString qstrVersion;
    QString qstrBuild;
};

#endif // TABOUT_H
