#ifndef TDIALOGCOMMANDISEXECUTED_H
#define TDIALOGCOMMANDISEXECUTED_H

// "Выполнение": shown while a command travels to the register and back. The page stack opens it
// on progress and closes it when the work ends; it closes itself after a spell of silence, unless
// its owner says the wait goes on.

#include <QDialog>

#include <functional>

class QLabel;
class QProgressIndicator;

class TDialogCommandIsExecuted : public QDialog
{
    Q_OBJECT
public:
    static constexpr int DefaultTimeout = 5000;

    explicit TDialogCommandIsExecuted(QWidget* parent = nullptr);
    ~TDialogCommandIsExecuted() override;

    void openWithTimeout();
    void openWithoutTimeout();
    void closeDialog();
    void restartTimeout();
    void stopTimeout();

    bool isTimeoutRunning() const { return intTimerId != -1; }
    void setTimeoutInterval(int milliseconds) { intTimeout = milliseconds; }
    // Asked when the spell of silence has passed: true keeps the dialog for another spell.
    void setKeepOpen(std::function<bool()> keepOpen) { fnKeepOpen = std::move(keepOpen); }
    int timeoutInterval() const { return intTimeout; }
    // Words in place of the plain wait's, until the dialog closes.
    void setNote(const QString& qstrNote);
    QString note() const;
    QProgressIndicator* indicator() const { return pIndicator; }

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int intTimerId = -1;
    int intTimeout = DefaultTimeout;
    std::function<bool()> fnKeepOpen;
    QProgressIndicator* pIndicator = nullptr;
    QLabel* pLabel = nullptr;
};

#endif // TDIALOGCOMMANDISEXECUTED_H
