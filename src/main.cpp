#include "app/headless_full_read.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tarvolen");
    return run_headless_full_read(QCoreApplication::arguments());
}
