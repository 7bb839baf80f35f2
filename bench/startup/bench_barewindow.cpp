// The baseline of the start-up figure: the least a Qt Widgets program with a main window does.
// With "--raster" it is set beside kassadesk as kassadesk starts: its widgets are raster ones
// (AA_ForceRasterWidgets), so Qt loads no GL integration for it, and it shows the same splash
// first and takes the same size as kassadesk's main window at its first start, so that the two
// draw alike.

#include <QApplication>
#include <QMainWindow>
#include <QSplashScreen>
#include <QTextEdit>

#include <cstring>
#include <memory>

int main(int argc, char* argv[])
{
    bool raster = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--raster") == 0)
            raster = true;
    if (raster)
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication application(argc, argv);
    std::unique_ptr<QSplashScreen> splash;
    if (raster)
    {
        Q_INIT_RESOURCE(kassadesk);
        splash = std::make_unique<QSplashScreen>(QPixmap(QStringLiteral(":/main/splash.png")));
        splash->show();
    }
    QMainWindow window;
    window.setCentralWidget(new QTextEdit);
    window.setWindowTitle(QStringLiteral("bare"));
    // kassadesk's first size (MainWindow::FirstWidth x FirstHeight), or Qt's usual one.
    window.resize(raster ? QSize(1100, 720) : QSize(800, 600));
    window.show();
    if (splash)
        splash->finish(&window);
    return application.exec();
}
