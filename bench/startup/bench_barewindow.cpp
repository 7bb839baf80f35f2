// The baseline of the start-up figure: the least a Qt Widgets program with a main window does.

#include <QApplication>
#include <QMainWindow>
#include <QTextEdit>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QTextEdit);
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(800, 600);
    window.show();
    return application.exec();
}
