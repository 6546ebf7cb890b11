/*
 * Looks core texts up under the translation context "CoreText"; a prefix must match byte for byte,
 * and the text after it stays untranslated.
 */
#include "CoreTexts.h"

#include <QCoreApplication>
#include <string_view>

namespace clivora {

QString CoreText(const char* text) { return QCoreApplication::translate("CoreText", text); }

QString CoreTextWithPrefix(const std::string& text, const char* prefix) {
    if (!std::string_view(text).starts_with(prefix)) return QString::fromStdString(text);
    return CoreText(prefix) + QString::fromStdString(text.substr(std::string_view(prefix).size()));
}

}  // namespace clivora
