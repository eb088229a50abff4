/*
 * Makes Italian Qt's default locale, then loads and installs qtbase's Italian translation from
 * Qt's translations folder.
 */
#include "italian_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QTranslator *InstallItalianTexts(QCoreApplication *app)
{
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    QLocale::setDefault(italian);
    auto *translator = new QTranslator(app);
    if (!translator->load(italian, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // A translator that failed to load or install would otherwise stay owned by app until it
        // ends.
        delete translator;
        return nullptr;
    }
    return translator;
}
