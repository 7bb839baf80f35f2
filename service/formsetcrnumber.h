#ifndef FORMSETCRNUMBER_H
#define FORMSETCRNUMBER_H

#include "sessionnumbers.h"
#include "tbasewidget.h"

#include <QByteArray>
#include <QQueue>

#include <functional>

namespace Ui
{
class FormSetCRNumber;
}

// The register's factory number (parameter 10): read, changed and written back, a short number
// filled with leading zeros to eight digits when the user agrees.
class FormSetCRNumber : public TBaseWidget
{
    Q_OBJECT

public:
    static constexpr quint16 SessionRead = SessionNumbers::SetCrNumberRead;
    static constexpr quint16 SessionWrite = SessionNumbers::SetCrNumberWrite;
    static constexpr quint16 Parameter = 10;

    // Asks a Yes/No question: (parent, title, text) -> true for Yes.
    using Question = std::function<bool(QWidget*, const QString&, const QString&)>;

    explicit FormSetCRNumber(QWidget* parent = nullptr);
    ~FormSetCRNumber() override;

    // Replaces the question box (tests); an empty question restores it.
    static void setQuestion(Question question);

signals:
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    void signalSettings(quint16 quint16Session, QQueue<quint16>& qque, QQueue<QByteArray>& qqueValue);

public slots:
    void slotGetCRNumber();
    void slotGetCRNumber(quint16 quint16Session, QString& qstr);
    void slotSetCRNumber();

private:
    Ui::FormSetCRNumber* ui;
};

#endif // FORMSETCRNUMBER_H
