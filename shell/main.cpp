// kassadesk: the control panel for the register.
#include "mainwindow.h"
#include "tmessageboxpresenter.h"

#include <QApplication>
#include <QIcon>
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

    // Qt's own dialogs in Russian when the translation lies beside the working folder.
    QTranslator translator;
    translator.load(QStringLiteral("qt_ru"), QStringLiteral("./translations"));
    QCoreApplication::installTranslator(&translator);

    window.setWindowTitle(QCoreApplication::applicationName());
    window.show();
    splash.finish(&window);
    return application.exec();
}
