// The windows in the user's language: Qt's own texts (standard buttons, file
// dialogs) and the program's, each from its translation file for the system
// locale. The program is written in English, which needs no file.
#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

namespace clivora {

// The folder of the program's translation files, below the program folder.
inline constexpr const char* kTranslationsFolder = "translations";

// Installs Qt's translation ("qtbase_<language>.qm" from Qt's translations
// folder) and the program's ("clivora_<language>.qm" from `folder`) for the
// first of the locale's languages that is English or has the program's file.
// Returns whether the program's file was installed.
bool InstallTranslations(QCoreApplication& app, const QString& folder,
                         const QLocale& locale = QLocale::system());

}  // namespace clivora
