#include "app/console_app.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tarvolen");
    return run_console_app(QCoreApplication::arguments());
}
