#ifndef TBASEWIDGET_H
#define TBASEWIDGET_H

#include <QString>
#include <QWidget>

// Base of every page of the page stack. The signals are the page's whole vocabulary towards
// the stack; their declaration order fixes their meta-object indexes, so keep it.
class TBaseWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TBaseWidget(QWidget* parent = nullptr);
    ~TBaseWidget() override;

signals:
    void signalShowMe(int intIndex);
    void signalGoHome();
    void signalInformation(QString& qstrInformation);
    void signalError(quint16 quint16Error);
    void signalError(QString qstrError);
    void signalExError(QString qstrText, quint16 quint16Error);
    void signalCompleted();

protected:
    // Before each showing: the page's spin boxes, combo boxes and sliders take the wheel only
    // while focused, so that scrolling the page never changes a value on the way.
    bool event(QEvent* pEvent) override;

public slots:
    // Brings the page to the front. Pages call it when the last answer of their opening
    // chain has arrived, so that a page is shown only with its data filled in.
    void slotGoToPage();
};

#endif // TBASEWIDGET_H
