#ifndef TDIALOGERRORCR_H
#define TDIALOGERRORCR_H

// "Ошибка": the register has paused a command (0x05 and a status byte). Shows what the status
// bits say and lets the user continue (0x04) or abort (0x01) - exactly one answer per pause.

#include <QDialog>

class QLabel;
class QPushButton;

class TDialogErrorCR : public QDialog
{
    Q_OBJECT
public:
    explicit TDialogErrorCR(QWidget* parent = nullptr);

    void setStatus(quint8 quint8Status);
    static QString statusText(quint8 quint8Status);

    QString status() const;
    QPushButton* retryButton() const { return pushButtonRetry; }
    QPushButton* abortButton() const { return pushButtonAbort; }

signals:
    void sendAbort();
    void sendRetry();

public slots:
    void slotAbort();
    void slotRetry();
    // Esc and the close button abort: the register must not be left paused with the dialog gone,
    // nor get a second abort byte from a second press.
    void reject() override;
    // Closes the prompt without an answer: the command it paused is gone with its link.
    void dismiss();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* labelStatus = nullptr;
    QPushButton* pushButtonRetry = nullptr;
    QPushButton* pushButtonAbort = nullptr;
    bool boolAnswered = false;
};

#endif // TDIALOGERRORCR_H
