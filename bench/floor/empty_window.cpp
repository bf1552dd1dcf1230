// The floor for the player's start: a Qt Widgets window of the main window's size with nothing
// in it. usage: empty_window [WIDTH HEIGHT] (logical pixels)
#include <QApplication>
#include <QWidget>

#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("empty");
    window.resize(argc > 2 ? std::atoi(argv[1]) : 599, argc > 2 ? std::atoi(argv[2]) : 481);
    window.show();
    return QApplication::exec();
}
