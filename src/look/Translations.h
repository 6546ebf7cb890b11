// The windows in the user's language: Qt's own texts (standard buttons, file
// dialogs) and the program's, each from its translation file for the system
// locale. The program is written in English, which needs no file. Header
// only, so that Zapwell, which links nothing of Clivora, chooses the same way.
#pragma once

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>
#include <memory>

namespace clivora {

// The folder of the program's translation files, below the program folder.
inline constexpr const char* kTranslationsFolder = "translations";

// Loads `name`_<language>.qm from `folder` and installs it; the translator
// lives as long as the application.
inline bool InstallTranslation(QCoreApplication& app, const QString& name, const QString& language,
                               const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(name + QLatin1Char('_') + language, folder)) return false;
    QCoreApplication::installTranslator(translator.get());
    translator.release()->setParent(&app);
    return true;
}

// Installs Qt's translation ("qtbase_<language>.qm" from Qt's translations
// folder) and the program's ("clivora_<language>.qm" from `folder`) for the
// first of the locale's languages that is English or has the program's file.
// Returns whether the program's file was installed.
inline bool InstallTranslations(QCoreApplication& app, const QString& folder,
                                const QLocale& locale = QLocale::system()) {
    // The user's languages in order of preference ("de-AT", "de", "en-US"...).
    // The first that English or the program's files cover wins, so that an
    // English user whose later choices include German keeps English.
    for (QString language : locale.uiLanguages()) {
        language.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (language == QLatin1String("C") || language.startsWith(QLatin1String("en")))
            return false;
        if (!InstallTranslation(app, QStringLiteral("clivora"), language, folder)) continue;
        InstallTranslation(app, QStringLiteral("qtbase"), language,
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        return true;
    }
    return false;
}

}  // namespace clivora
