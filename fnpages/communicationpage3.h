#ifndef COMMUNICATIONPAGE3_H
#define COMMUNICATIONPAGE3_H

// Page 2: the registers on the chosen interface, searched for on the link's own thread so the
// window keeps painting meanwhile; the selected row is what the operation page connects to.

#include <QList>
#include <QWizardPage>

class QTableWidgetItem;
class TWizardAccessors;

namespace Ui
{
class CommunicationPage3;
}

class CommunicationPage3 : public QWizardPage
{
    Q_OBJECT
public:
    explicit CommunicationPage3(TWizardAccessors* accessors, QWidget* parent = nullptr);
    ~CommunicationPage3() override;

    void initializePage() override;
    void cleanupPage() override;
    // Next only while a found row is selected; the user may clear the selection.
    bool isComplete() const override;

    QList<QTableWidgetItem*> selectedItems() const;
    // kassadesk's hand-over: this one row, selected, without a search.
    void setDevice(QString port, QString equipment, QString identifier);
    int status() const { return intStatus; }

public slots:
    // The count of cells the wizard's device search found (three for each register).
    void slotFindDevices(int intCounter);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setButtonEnabled(int which, bool enabled);
    // Tells the wizard that Next may have changed, then sets Back, which the wizard's own
    // update would enable: no way back while a search that found nothing yet runs.
    void updateButtons();
    void updateBack();

    Ui::CommunicationPage3* ui;
    TWizardAccessors* pAccessors;
    // Whether the search of this visit reached a link, whose answer then fills the table.
    bool boolLinked = false;
    int intStatus = -1;
    int intCounter = 0;
    bool boolSearching = false;
};

#endif // COMMUNICATIONPAGE3_H
