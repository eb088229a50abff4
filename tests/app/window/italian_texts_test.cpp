// Qt's own dialogs speak Italian once the program's texts are installed.
#include <QCoreApplication>
#include <QDate>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <gtest/gtest.h>

#include <filesystem>

#include "italian_texts.h"
#include "qt_app.h"

TEST(ItalianTexts, DialogsAndCalendarSpeakItalian)
{
    QApplication &app = TestApp();
    const QLocale before;
    QTranslator *translator = InstallItalianTexts(&app);

    EXPECT_EQ(QLocale().language(), QLocale::Italian);
    EXPECT_EQ(QLocale().monthName(12), QString("dicembre")); // the reference date's calendar
    // Numbers written by Qt stay as the program writes them, whatever the locale.
    EXPECT_EQ(QString::number(12.5), QString("12.5"));

    const bool installed = std::filesystem::exists(
        std::filesystem::path(QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString()) / "qtbase_it.qm");
    if (installed) {
        ASSERT_NE(translator, nullptr);
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Cerca in:"));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Annulla"));
    } else {
        EXPECT_EQ(translator, nullptr);
    }

    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    QLocale::setDefault(before);
}
