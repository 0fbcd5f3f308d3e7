// Qt's own texts (file dialogs, standard buttons) follow the language chosen on the settings
// page, and go back to English with it.

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>

#include "A11yWindow.h"

namespace {

using a11ytest::Window;

QString cancelText() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }

TEST_F(Window, QtTextsFollowTheChosenLanguage) {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                       QStringLiteral("/qtbase_zh_CN.qm"))) {
        GTEST_SKIP() << "Qt's translations are not installed";
    }
    ASSERT_EQ(cancelText(), QStringLiteral("Cancel"));
    window_->configPage().combo_language->setCurrentIndex(a11ytest::kLanguageSimplifiedChineseRow);
    EXPECT_EQ(cancelText(), QStringLiteral("取消"));
    window_->configPage().combo_language->setCurrentIndex(a11ytest::kLanguageEnglishRow);
    EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
}

}  // namespace
