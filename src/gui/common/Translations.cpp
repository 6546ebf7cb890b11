#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace clivora {

namespace {

// Loads `name`_<language>.qm from `folder` and installs it; the translator
// lives as long as the application.
bool Install(QCoreApplication& app, const QString& name, const QString& language,
             const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(name + QLatin1Char('_') + language, folder)) return false;
    QCoreApplication::installTranslator(translator.get());
    translator.release()->setParent(&app);
    return true;
}

}  // namespace

bool InstallTranslations(QCoreApplication& app, const QString& folder, const QLocale& locale) {
    // The user's languages in order of preference ("de-AT", "de", "en-US"...).
    // The first that English or the program's files cover wins, so that an
    // English user whose later choices include German keeps English.
    for (QString language : locale.uiLanguages()) {
        language.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (language == QLatin1String("C") || language.startsWith(QLatin1String("en")))
            return false;
        if (!Install(app, QStringLiteral("clivora"), language, folder)) continue;
        Install(app, QStringLiteral("qtbase"), language,
                QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        return true;
    }
    return false;
}

}  // namespace clivora
