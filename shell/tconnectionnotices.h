#ifndef TCONNECTIONNOTICES_H
#define TCONNECTIONNOTICES_H

// What the person is told about the connection: the boxes of a command that met no link (which
// register, and why: being looked for, not reached, lost, let go), one box for each state and the
// popup after it; the switcher's notices in the popup; and the close of a box whose state has
// ended (the register joined, or the search given up).
//
// Lives on the GUI thread, beside the interface switcher whose state it reads.

#include <QObject>
#include <QString>

#include <functional>

class TError;
class TInterfaceSwitcher;

class TConnectionNotices : public QObject
{
    Q_OBJECT
public:
    using Popup = std::function<void(const QString&)>;
    // openWizard: the way on that the boxes offer.
    TConnectionNotices(TInterfaceSwitcher* switcher, TError* error, Popup popup,
                       std::function<void()> openWizard, QObject* parent = nullptr);

    // The code of a command that meets no link now: a register being looked for, one chosen and
    // not joined, or no interface set up at all.
    quint16 unconnectedCode() const;
    // Tells an error about the connection's state (a box, or the popup when that state has had
    // its box); false for any other error, which the caller shows.
    bool tellError(quint16 quint16Error);

private:
    QString unconnectedPrefix(quint16 quint16Error) const;
    // The switcher's state moved on: a box about a state that is over closes.
    void stateChanged();

    TInterfaceSwitcher* pSwitcher;
    TError* pError;
    Popup fnPopup;
    // The restore or unjoined state whose box has been shown (TInterfaceSwitcher::restoreNumber).
    quint32 quint32RestoreTold = 0;
};

#endif // TCONNECTIONNOTICES_H
