#ifndef ERRORCRWIDGET_H
#define ERRORCRWIDGET_H

// The panel of a register that paused a command: its printer status in words, and the user's
// choice to let it go on or to abort.

#include <QWidget>

namespace Ui
{
class ErrorCRWidget;
}

class ErrorCRWidget : public QWidget
{
    Q_OBJECT
public:
    // The replies to a paused register; the reply is two bytes long.
    static constexpr quint8 ConfirmContinue = 4;
    static constexpr quint8 ConfirmAbort = 1;
    static constexpr int ConfirmationSize = 2;

    explicit ErrorCRWidget(QWidget* parent = nullptr);
    ~ErrorCRWidget() override;

    // Sets the status text, then shows the panel.
    void viewStatus(quint8 status, const QString& equipment);
    QString statusLines() const;
    // One line per status bit; the display line only for the model that has one.
    static QString statusText(quint8 status, const QString& equipment);
    // What the register's result "user break" means where the program itself answered the
    // pause with abort: no one pressed anything.
    static QString programAbortText(quint8 status, const QString& equipment);

signals:
    void sendSetConfirmation(quint8 quint8Confirmation, int intSizeConfirmation);

public slots:
    void slotAbort();
    void slotRetry();

private:
    Ui::ErrorCRWidget* ui;
};

#endif // ERRORCRWIDGET_H
