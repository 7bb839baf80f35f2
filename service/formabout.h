/*
 * Declares the page that shows the register's identity, with the signals that ask for each part
 * and the slots that take the answers.
 */
#ifndef FORMABOUT_H
#define FORMABOUT_H

#include "sessionnumbers.h"
#include "tbasewidget.h"

#include <QQueue>

namespace Ui
{
// Declared only, so users of this header do not need the generated form header.
class FormAbout;
}

// Who the connected register is: model, factory number, maker, firmware version and build
// (command 0x45) and its boot loader's version (parameter 84).
class FormAbout : public TBaseWidget
{
    Q_OBJECT

public:
    // Each request goes out under its own constant, and the answering slots ignore any other
    // session.
    static constexpr quint16 SessionAbout = SessionNumbers::About;
    static constexpr quint16 SessionInterface = SessionNumbers::AboutInterface;
    static constexpr quint16 SessionBootloader = SessionNumbers::AboutBootloader;

    explicit FormAbout(QWidget* parent = nullptr);
    ~FormAbout() override;

signals:
    void signalAbout(quint16 quint16Session);
    void signalGetTypeInterface(quint16 quint16Session);
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);

public slots:
    // Starts the chain; the overload below takes its first answer. A pointer-style connect has to
    // name which of the two it means.
    void slotAbout();
    void slotAbout(quint16 quint16Session, QString& qstrNumber, QString& qstrName, QString& qstrManufacturer,
                   QString& qstrVersion, QString& qstrBuild);
    void slotGetTypeInterface(quint16 quint16Session, quint8 quint8TypeInterface);
    void slotBootloaderVersion(quint16 quint16Session, quint16 quint16BootloaderVersion);
    void slotReadSessionCompleted(quint16 quint16Session);

private:
    // Owned here: created in the constructor and deleted in the destructor.
    Ui::FormAbout* ui;
};

#endif // FORMABOUT_H
