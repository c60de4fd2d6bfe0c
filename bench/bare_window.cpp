// bare-window: the yardstick of the program's start and memory: a plain Qt widget window, shown at
// once, nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(640, 480);
    window.show();
    return QApplication::exec();
}
