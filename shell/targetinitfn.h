#ifndef TARGETINITFN_H
#define TARGETINITFN_H

// Task-panel item "Инициализация технологического ФН": asks first, then initialises the ФН.

#include "tbasetarget.h"
#include "trequestlock.h"

#include <functional>

class TargetInitFN : public TBaseTarget
{
    Q_OBJECT
public:
    // Asks a yes/no question (title, text) and returns true for Yes. The program's default is a
    // question box with No as the default button; tests set their own.
    using Question = std::function<bool(const QString& qstrTitle, const QString& qstrText)>;
    static void setQuestion(Question question);

    explicit TargetInitFN(QObject* parent = nullptr);

    TRequestLock* requestLock() { return &objLock; }

signals:
    void signalInitFN();

public slots:
    void slotInitFN();

private:
    TRequestLock objLock;
};

#endif // TARGETINITFN_H
