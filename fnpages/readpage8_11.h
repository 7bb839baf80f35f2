#ifndef READPAGE8_11_H
#define READPAGE8_11_H

// Page 19: the interval of document times to read, within the times of the first and the last
// fiscal document. The edits show the register's own wall-clock time.

#include <QDateTime>
#include <QWizardPage>

#include <ctime>

class TWizardAccessors;

namespace Ui
{
class ReadPage8_11;
}

class ReadPage8_11 : public QWizardPage
{
    Q_OBJECT
public:
    explicit ReadPage8_11(TWizardAccessors* wizard, QWidget* parent = nullptr);
    ~ReadPage8_11() override;

    void initializePage() override;
    // Next only while both times lie within the first and the last document's; the wizard asks
    // on entry and after every edit.
    bool isComplete() const override;

    // A register time as the edits hold it, and back: its fields are the register's clock.
    static QDateTime editTime(time_t seconds);
    static quint32 registerSeconds(const QDateTime& dateTime);

public slots:
    void slotdateTimeChanged(QDateTime);

private:
    Ui::ReadPage8_11* ui;
    TWizardAccessors* pWizard;
};

#endif // READPAGE8_11_H
