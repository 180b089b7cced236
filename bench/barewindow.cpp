// A bare Qt window, the yardstick for the program's resident memory: shown at the size given on
// the command line (so that both windows hold the same surface) and, when asked, with as many
// text labels as the program's window shows: a name per node box and a line per core, with text
// like theirs, in the application's default font as theirs are (their forms set none). So the
// fonts and their glyphs count on both sides, and what is left is the program's own.
// Usage: kelvra_barewindow [WIDTH HEIGHT [NODES LINES MULTICORE]]
//   (LINES per node; MULTICORE 1 leads each line with its core number, as the program does)
// Without the last three it shows no text at all.

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    const QStringList arguments = QApplication::arguments();

    if (arguments.size() == 6) {
        const int nodes = arguments.at(3).toInt();
        const int lines = arguments.at(4).toInt();
        const bool multiCore = arguments.at(5).toInt() != 0;
        // The program's grid: four boxes to a row, each its name over its lines.
        auto *grid = new QGridLayout(&window);
        for (int node = 0; node < nodes; ++node) {
            const int row = node / 4 * (lines + 1);
            const int column = node % 4;
            grid->addWidget(new QLabel(QStringLiteral("CPU") + QString::number(node)), row, column);
            for (int core = 0; core < lines; ++core) {
                // Every digit turns up somewhere, as over the program's refreshes.
                const int mhz = 2000 + 100 * ((node * lines + core) % 10);
                grid->addWidget(new QLabel(multiCore ? QString::asprintf("%i: %i MHz", core, mhz)
                                                     : QString::asprintf("%i MHz", mhz)),
                                row + 1 + core, column);
            }
        }
    }
    if (arguments.size() >= 3)
        window.resize(arguments.at(1).toInt(), arguments.at(2).toInt());
    window.show();
    return QApplication::exec();
}
