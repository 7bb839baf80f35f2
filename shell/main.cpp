// kassadesk: the control panel for the register.
#include "mainwindow.h"
#include "tmessageboxpresenter.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QSplashScreen>
#include <QTranslator>

int main(int argc, char* argv[])
{
    Q_INIT_RESOURCE(kassadesk);
    QApplication application(argc, argv);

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

    MainWindow window;

    // Qt's own dialogs in Russian: the translation beside the working folder, else the one the
    // system's Qt installed (on Linux there is no folder beside the program).
    QTranslator translator;
    if (!translator.load(QStringLiteral("qt_ru"), QStringLiteral("./translations")))
        translator.load(QStringLiteral("qt_ru"), QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    QCoreApplication::installTranslator(&translator);

    window.setWindowTitle(QCoreApplication::applicationName());
    window.show();
    splash.finish(&window);
    return application.exec();
}
