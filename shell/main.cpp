// kassadesk: the control panel for the register.
#include "coredumps.h"
#include "formaboutprogramm.h"
#include "mainstackedwidget.h"
#include "mainwindow.h"
#include "programinfo.h"
#include "tbackupstore.h"
#include "tecdsaverifier.h"
#include "tendsignals.h"
#include "tfontsahead.h"
#include "tmessageboxpresenter.h"
#include "tproviderstore.h"
#include "trussianui.h"
#include "tupnotice.h"
#include "updateconfig.h"

#include <QApplication>
#include <QIcon>
#include <QPixmapCache>
#include <QSplashScreen>
#include <QThreadPool>

#include <memory>

int main(int argc, char* argv[])
{
    // Before anything is read: the register's e-mail password never reaches a core file.
    refuseCoreDumps();
    TUpNotice::take();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("kassadesk: the control panel for the fiscal cash register (ККТ) over RS-232, USB, "
                       "Ethernet or Wi-Fi. The register is chosen in the program's connection wizard."));
    const int answered =
        answerCommandLine(argc, argv, parser, QStringLiteral("kassadesk"), QStringLiteral(KD_VERSION));
    if (answered >= 0)
        return answered;

    // The font configuration, read while the application object, the splash and the settings come;
    // the main page's texts need it.
    TFontsAhead fonts;
    Q_INIT_RESOURCE(kassadesk);
    // Nothing here draws with OpenGL: the windows are plain raster ones. On X the first window would
    // otherwise load Qt's GL integration and the system's GL driver (a software one brings a whole
    // compiler): more of the start than anything the program does itself, and tens of megabytes.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication application(argc, argv);
    // Idle, the program wakes for nothing. Qt converts large images on its global pool while
    // the pages are built, and a pooled thread that expires wakes once to end, 30 s later: they
    // are kept asleep instead. Qt's pixmap cache, while it holds anything, looks at it every
    // 30 s: the style's few pixmaps are drawn again at each paint instead.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    QPixmapCache::setCacheLimit(0);

    QSplashScreen splash(QPixmap(QStringLiteral(":/main/splash.png")));
    splash.show();

    // These two names select the settings store of the program.
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("quorvane.ru"));
    QCoreApplication::setApplicationName(QStringLiteral("Кассадеск"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KD_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Kassadesk.ico")));
    // Errors and information reach the user in message boxes.
    TMessageBoxPresenter::install();
    // What saves cut off by an earlier end of the program left beside the lists.
    TProviderStore::removeLeftovers();
    TBackupStore().removeLeftovers();

    // The program looks for a newer version of itself only when the build names both the manifest
    // and the key its installers are signed with.
    // Without a manifest the key is not even read (that would start the cryptography library).
    const QString manifest = QStringLiteral(KD_UPDATE_MANIFEST_URL);
    if (!manifest.isEmpty())
    {
        auto verifier = std::make_unique<TEcdsaVerifier>(QByteArray(kdUpdatePublicKey));
        if (verifier->isValid())
        {
            TInstallerVerifier::setInstance(std::move(verifier));
            FormAboutProgramm::setManifestUrl(manifest);
        }
    }

    // Qt's own dialogs and the calendars in Russian, whatever the system's language.
    TRussianUi::install(application);

    // The window comes up with its main page; the other pages follow one a turn of the event loop.
    MainStackedWidget::setPagesAfterExposure(true);
    fonts.wait();
    MainWindow window;
    // A log-out, `kill` or Ctrl+C ends the program as closing its window does.
    TEndSignals ends;
    QObject::connect(&ends, &TEndSignals::signalEnd, &window,
                     [&window]()
                     {
                         window.endFromOutside();
                         // Every loop ends, a box's opened meanwhile too.
                         QCoreApplication::exit(0);
                     });

    window.setWindowTitle(QCoreApplication::applicationName());
    window.show();
    // Waits until the window is on the screen, handling events meanwhile.
    splash.finish(&window);
    // A window closed in that wait has ended the program already: the loop would never hear of it
    // and would run on without a window.
    if (!window.isVisible())
        return 0;
    // Asked for only now: an X server without a window manager refuses the focus of a window not
    // yet on the screen (BadMatch), and Qt prints that.
    window.activateWindow();
    // The window is up and the saved register's join under way: nakopa, if it handed over, may go.
    TUpNotice::tell();
    return application.exec();
}
