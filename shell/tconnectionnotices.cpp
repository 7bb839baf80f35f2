#include "tconnectionnotices.h"

#include "errorcodes.h"
#include "terror.h"
#include "tinterfaceswitcher.h"

TConnectionNotices::TConnectionNotices(TInterfaceSwitcher* switcher, TError* error, Popup popup,
                                       std::function<void()> openWizard, QObject* parent)
    : QObject(parent), pSwitcher(switcher), pError(error), fnPopup(std::move(popup))
{
    const QString wizard = QStringLiteral("Открыть мастер подключения");
    // Without a connection every command ends in this error: its box leads to the wizard.
    pError->setAction(ErrorCode::InterfaceNotConnected, wizard, openWizard);
    // While the register is looked for the box closes by itself once it has joined; the person
    // may choose another meanwhile.
    pError->setAction(ErrorCode::ConnectionRestoring, wizard, openWizard);
    // The register chosen is not joined and nothing looks for it: the wizard is the way on.
    pError->setAction(ErrorCode::RegisterNotConnected, wizard, openWizard);

    connect(pSwitcher, &TInterfaceSwitcher::signalNotice, this,
            [this](const QString& text) { fnPopup(text); });
    // Every change of state changes the interface item's mark.
    connect(pSwitcher, &TInterfaceSwitcher::signalIconChanged, this, &TConnectionNotices::stateChanged);
}

quint16 TConnectionNotices::unconnectedCode() const
{
    // With an interface being restored, or a register chosen and not joined, that is what the
    // person is told, not that none is set up.
    if (pSwitcher->isRestoring())
        return ErrorCode::ConnectionRestoring;
    if (pSwitcher->unjoinedReason() != TInterfaceSwitcher::Unjoined::None)
        return ErrorCode::RegisterNotConnected;
    return ErrorCode::InterfaceNotConnected;
}

bool TConnectionNotices::tellError(quint16 quint16Error)
{
    if (quint16Error != ErrorCode::ConnectionRestoring && quint16Error != ErrorCode::RegisterNotConnected)
        return false;
    const QString prefix = unconnectedPrefix(quint16Error);
    // One box for each loss or state: the further commands of a chain (a sale sends several) and
    // those given while it lasts are told in the popup.
    const quint32 number = pSwitcher->restoreNumber();
    if (quint32RestoreTold == number)
    {
        fnPopup(prefix + pError->text(quint16Error));
        return true;
    }
    quint32RestoreTold = number;
    pError->slotError(prefix, quint16Error);
    return true;
}

QString TConnectionNotices::unconnectedPrefix(quint16 quint16Error) const
{
    using Unjoined = TInterfaceSwitcher::Unjoined;
    const TInterfaceSwitcher& switcher = *pSwitcher;
    if (quint16Error == ErrorCode::ConnectionRestoring)
    {
        const QString what =
            switcher.restoringFlooded()
                ? QStringLiteral("Связь с ККТ %1 (%2) прервана: она передавала данные без остановки. ")
            : switcher.restoringLost() ? QStringLiteral("Связь с ККТ %1 (%2) потеряна. ")
                                       : QStringLiteral("ККТ %1 (%2) ещё не подключена. ");
        return what.arg(switcher.restoringIdentifier(),
                        TInterfaceSwitcher::displayName(switcher.restoringType()));
    }
    QString what;
    switch (switcher.unjoinedReason())
    {
    case Unjoined::NotReachedAtStart:
        what = QStringLiteral("ККТ %1 (%2) не ответила при запуске программы. ");
        break;
    case Unjoined::NotReached:
        what = QStringLiteral("ККТ %1 (%2) не ответила при подключении. ");
        break;
    case Unjoined::NotFoundAgain:
        what = QStringLiteral("Связь с ККТ %1 (%2) потеряна, и повторное подключение не удалось. ");
        break;
    case Unjoined::None:
        return QString();
    }
    return what.arg(switcher.unjoinedIdentifier(), TInterfaceSwitcher::displayName(switcher.unjoinedType()));
}

void TConnectionNotices::stateChanged()
{
    const bool joined = pSwitcher->interfaceType() != InterfaceType::None;
    const bool restoring = pSwitcher->isRestoring();
    // "Being restored" is over once the register has joined or the search has given up;
    // "not connected" once it has joined or is looked for again.
    if (!restoring)
        TError::closeOpenBox(ErrorCode::ConnectionRestoring);
    if (joined || restoring)
    {
        TError::closeOpenBox(ErrorCode::RegisterNotConnected);
        TError::closeOpenBox(ErrorCode::InterfaceNotConnected);
    }
}
