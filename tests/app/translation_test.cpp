// The windows in German: the translation file the build puts in the program
// folder turns window texts, the core's texts and Qt's own into German for a
// German locale, and leaves English alone for English and for a language
// without a file. Translators stay installed, so this runs on its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>

#include "Completion.h"
#include "DvdWindows.h"
#include "Progress.h"
#include "SourceListView.h"
#include "Translations.h"

namespace clivora {
namespace {

const QString kFolder = QStringLiteral(CLIVORA_PROGRAM_DIR "/translations");

QString StatusShown(const std::string& line) {
    SourceItem item;
    item.StatusLine = line;
    return CardTexts(item, 0, false).status;
}

TEST(TranslationTest, GermanLocaleTranslatesWindowsAndQt) {
    EXPECT_FALSE(InstallTranslations(*qApp, kFolder, QLocale(QLocale::English)));
    EXPECT_FALSE(InstallTranslations(*qApp, kFolder, QLocale(QLocale::French)));
    EXPECT_EQ(FinishedQuestion(1), "1 task has been finished.\rDo you want to open output folder?");

    ASSERT_TRUE(InstallTranslations(*qApp, kFolder, QLocale(QLocale::German, QLocale::Austria)));
    // Windows, the core's texts as the windows show them, and Qt's buttons.
    DvdLoadProgressWindow progress;
    EXPECT_EQ(progress.windowTitle(), "DVD wird geladen");
    EXPECT_EQ(progress.countLabel->text(), "Hinzufügen:");
    EXPECT_EQ(FinishedQuestion(2),
              "2 Aufgaben wurden abgeschlossen.\rMöchten Sie den Ausgabeordner öffnen?");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
}

TEST(TranslationTest, StatusLinesAreTranslatedPhraseByPhrase) {
    ASSERT_TRUE(InstallTranslations(*qApp, kFolder, QLocale(QLocale::German)));
    const std::pair<std::string, QString> cases[] = {
        {kWaitingText, "Wartet …"},
        {kStoppedText, "Angehalten – nicht fertig"},
        {"Elapsed time: 00:00:05   Remaining time: 00:01:10",
         "Vergangen: 00:00:05   Verbleibend: 00:01:10"},
        {"Elapsed time: 00:00:05   Remaining time: ??:??:??",
         "Vergangen: 00:00:05   Verbleibend: ??:??:??"},
        {"Elapsed time: 00:02:00   Finishing...", "Vergangen: 00:02:00   Wird abgeschlossen …"},
        // A line of another shape, or one naming a file, is shown as written.
        {"Elapsed time: 00:00:05", "Elapsed time: 00:00:05"},
        {"Finished - saved as Waiting....mp4", "Finished - saved as Waiting....mp4"},
        {"Elapsed time: 00:00:05   Cancelled", "Elapsed time: 00:00:05   Cancelled"},
    };
    for (const auto& [line, shown] : cases) EXPECT_EQ(StatusShown(line), shown) << line;
}

}  // namespace
}  // namespace clivora
