// The floor the program's start-up and memory are measured against: a bare Qt
// window holding one label, built by the same toolchain.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("ロマチカ"));
    label.resize(491, 565);
    label.show();
    return app.exec();
}
