/*
 * Creates the application, sets its identity and look, and shows the program window.
 */
#include "window/program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setIdentity(app);
    setLook(app);
    Program program;
    program.show();
    return app.exec();
}
