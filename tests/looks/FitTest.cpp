// Texts fit their controls when the desktop's text size is larger: with the application's font
// at 125 % and 150 %, in English and in Simplified Chinese, no label, button or box on any page
// cuts its text (wrapped labels have the height their lines need).

#include <QApplication>
#include <QFontMetrics>
#include <QTest>

#include <sstream>
#include <string>

#include "A11yWindow.h"
#include "Language/LanguageText.h"
#include "TextAreas.h"

namespace {

struct Scaling {
    const char* name;
    double factor;  // of the desktop's font size
    int languageRow;
};

const Scaling kScalings[] = {
    {"English_125", 1.25, a11ytest::kLanguageEnglishRow},
    {"English_150", 1.5, a11ytest::kLanguageEnglishRow},
    {"Chinese_125", 1.25, a11ytest::kLanguageSimplifiedChineseRow},
    {"Chinese_150", 1.5, a11ytest::kLanguageSimplifiedChineseRow},
};

// Pixels a text may pass its area by (the metrics' rounding).
constexpr int kSlack = 1;

class Fit : public a11ytest::Window, public ::testing::WithParamInterface<Scaling> {
protected:
    void SetUp() override {
        normalFont_ = QApplication::font();
        QFont larger = normalFont_;
        larger.setPointSizeF(normalFont_.pointSizeF() * GetParam().factor);
        QApplication::setFont(larger);
        a11ytest::Window::SetUp();
    }
    void TearDown() override {
        a11ytest::Window::TearDown();
        QApplication::setFont(normalFont_);
    }

    // Every shown text of the window that does not fit the area it is drawn in, one line each.
    std::string cutTexts(const char* page) {
        std::ostringstream lines;
        for (const painted::TextArea& at : painted::textAreas(window_.get())) {
            if (qobject_cast<QAbstractItemView*>(at.widget) != nullptr) {
                continue;  // list rows elide by design
            }
            QRect area = painted::textRect(at.widget);
            const QFontMetrics metrics(at.widget->font());
            auto* label = qobject_cast<QLabel*>(at.widget);
            QSize needed;
            if (label != nullptr && label->wordWrap()) {
                needed = QSize(area.width(), label->heightForWidth(label->width()) -
                                                 (label->height() - area.height()));
            } else {
                // The advance across, the glyphs' own height (a line's leading may be cut).
                needed = QSize(metrics.size(Qt::TextShowMnemonic, at.text).width(),
                               metrics.tightBoundingRect(at.text).height());
                area.setTop(0);
                area.setBottom(at.widget->height() - 1);
            }
            if (needed.width() > area.width() + kSlack || needed.height() > area.height() + kSlack) {
                lines << page << ' ' << at.widget->metaObject()->className() << " \""
                      << at.widget->objectName().toStdString() << "\" \"" << at.text.toStdString()
                      << "\": needs " << needed.width() << 'x' << needed.height() << ", has "
                      << area.width() << 'x' << area.height() << '\n';
            }
        }
        return lines.str();
    }

    QFont normalFont_;
};

TEST_P(Fit, EveryPageShowsItsTextsWhole) {
    window_->configPage().combo_language->setCurrentIndex(GetParam().languageRow);
    std::string lines;
    // The home view last: it stays over the pages until its keyboard picture is pressed.
    for (int number : {2, 3, 4, 5, 6, 1}) {
        QTest::keyClick(window_.get(), static_cast<Qt::Key>(Qt::Key_0 + number), Qt::ControlModifier);
        EXPECT_EQ(window_->nodevice_view->isVisible(), number == 1);
        window_->grab();  // paints the page, as the screen would show it
        lines += cutTexts(std::to_string(number).c_str());
    }
    EXPECT_TRUE(lines.empty()) << lines;
}

INSTANTIATE_TEST_SUITE_P(Scalings, Fit, ::testing::ValuesIn(kScalings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
