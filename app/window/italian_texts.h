#pragma once
class QCoreApplication;
class QTranslator;

// The window speaks Italian throughout, Qt's own dialogs included: the file and folder
// pickers, the calendar of the reference date and the standard buttons take the Italian
// locale and Qt's Italian translation when the system has it (package
// qt6-translations-l10n). Returns the translator installed into app, or null when no
// translation was found (the locale is set all the same). Numbers are unaffected: the
// program converts them by the C locale and its captured decimal separator.
QTranslator *InstallItalianTexts(QCoreApplication *app);
