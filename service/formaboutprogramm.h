#ifndef FORMABOUTPROGRAMM_H
#define FORMABOUTPROGRAMM_H

// The page that names the program and its version and looks for a newer version of it: on the
// user's button, and once at start-up when the page stack asks. It talks to no device.

#include "tbasewidget.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

namespace Ui
{
class FormAboutProgramm;
}

class QMovie;
class QSimpleUpdater;

class FormAboutProgramm : public TBaseWidget
{
    Q_OBJECT

public:
    static constexpr const char* Revision = "T-77F (FFD 1.05-1.1)";

    explicit FormAboutProgramm(QWidget* parent = nullptr);
    ~FormAboutProgramm() override;

    // The update manifest's https address, set once by the program's start (a build without one
    // looks for nothing by itself, and the button reports a failed search without asking anyone).
    static void setManifestUrl(const QString& qstrUrl);
    static QString manifestUrl();

signals:
    void signalNotificationUpdateApp();
    void signalNotificationNotUpdateApp();

public slots:
    void slotFind();
    void slotAutoFind();
    void updateChangelog(QString qstr);
    void displayAppcast(QString url, QByteArray reply);
    void slotError(QString qstr);
    void slotNotificationUpdateApp(QString qstr);
    void slotNotificationNotUpdateApp(QString qstr);

private:
    void startSearch(bool boolShowNoUpdateBox);
    void showStatus(const QString& qstrIcon, const QString& qstrText);

    Ui::FormAboutProgramm* ui;
    QPointer<QSimpleUpdater> pUpdater;
    QMovie* pMovie = nullptr;
};

#endif // FORMABOUTPROGRAMM_H
