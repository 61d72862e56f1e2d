#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QStringList install_qt_translations(QCoreApplication &app)
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QStringList installed;
    const auto install = [&](const QString &catalog) {
        auto *translator = new QTranslator(&app);
        if (translator->load(russian, catalog, QStringLiteral("_"), folder) && app.installTranslator(translator)) {
            installed << catalog;
            return true;
        }
        delete translator;
        return false;
    };
    // Qt's catalogs one by one, as a Linux distribution installs them, or the
    // one catalog that windeployqt makes of those the program uses.
    if (install(QStringLiteral("qtbase")))
        install(QStringLiteral("qtserialport"));
    else
        install(QStringLiteral("qt"));
    return installed;
}
