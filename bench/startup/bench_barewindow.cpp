// The baseline of the start-up figure: the least a Qt Widgets program with a main window does.
// With "--raster" its widgets are raster ones (AA_ForceRasterWidgets), as kassadesk's are: Qt
// then loads no GL integration for it, so the two start alike.

#include <QApplication>
#include <QMainWindow>
#include <QTextEdit>

#include <cstring>

int main(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--raster") == 0)
            QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication application(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QTextEdit);
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(800, 600);
    window.show();
    return application.exec();
}
