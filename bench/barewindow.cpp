// A bare Qt window, the yardstick for the program's resident memory: an empty widget, shown at
// the size given on the command line (so that both windows hold the same surface), running until
// it is ended.

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() == 3)
        window.resize(arguments.at(1).toInt(), arguments.at(2).toInt());
    window.show();
    return QApplication::exec();
}
