/*
 * Installs Qt's own translation file, "qtbase_" plus a locale name, from Qt's translations
 * directory, and keeps at most one such translator installed across calls by holding it in
 * function statics. English has no locale name, so switching to it only removes the translator
 * installed before.
 */
#include "View/KeyboardVIew/QtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

#include "Language/LanguageText.h"

namespace {

// The translation file's locale name of a text table, empty for English (Qt's own language).
QString qtLocale(int language) {
    switch (language) {
    case kLanguageSimplifiedChinese: return QStringLiteral("zh_CN");
    case kLanguageTraditionalChinese: return QStringLiteral("zh_TW");
    default: return {};
    }
}

}  // namespace

void useQtTexts(int language) {
    // The translator is removed from the application before it is destroyed, so Qt never holds a
    // pointer to a deleted translator.
    static std::unique_ptr<QTranslator> installed;
    static QString installedLocale;
    const QString locale = qtLocale(language);
    if (locale == installedLocale) {
        return;
    }
    if (installed != nullptr) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    // The locale is recorded even if loading fails below, so a repeated call for the same language
    // returns early and does not retry.
    installedLocale = locale;
    if (locale.isEmpty()) {
        return;
    }
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QStringLiteral("qtbase_") + locale,
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator.get())) {
        installed = std::move(translator);
    }
}
