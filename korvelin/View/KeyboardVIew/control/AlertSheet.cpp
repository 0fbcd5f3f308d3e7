/*
 * Builds a framed alert dialog: a body row with a painted badge and two word-wrapped labels, above
 * a row of one or two buttons, all coloured by a style sheet that goes through
 * palette::styleSheet. The buttons' clicked signals call accept or reject, and QDialog::finished
 * hands the result to deliverAnswer, which calls the stored handler at most once. showMessage and
 * askYesNo build the alert, attach the handler and then open it. showEvent positions the sheet and
 * announces it to assistive tools.
 */
#include "View/KeyboardVIew/control/AlertSheet.h"

#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "Language/LanguageText.h"
#include "View/KeyboardVIew/control/Announcement.h"
#include "View/KeyboardVIew/control/Palette.h"

namespace {

// Text keys of the button titles.
constexpr int kTextYes = 2;
constexpr int kTextNo = 3;
constexpr int kTextOk = 4;

// Geometry, in pixels.
constexpr int kWidth = 420;
// The dialog's own background (controlBorder) shows only in this 1-pixel margin around the body
// and button row, which forms the frame.
constexpr int kBorder = 1;
constexpr int kBadgeSize = 32;
constexpr int kBadgeGlyphSize = 20;
constexpr int kBodyMargin = 20;
constexpr int kBodySpacing = 16;
constexpr int kTextSpacing = 6;
constexpr int kButtonRowMarginY = 12;
constexpr int kButtonSpacing = 10;

// Every text is at least 4.5:1 against its background: the message (text) 11.8:1 and the
// informative line (secondaryText) 9.0:1 on pageBackground, button titles (text) 9.7:1 on
// controlSurface, and
// the default button's black title 4.7:1 on the accent orange (white would be 4.48:1).
const char* const kStyle =
    "AlertSheet { background: @controlBorder; }"
    "QWidget#alertBody { background: @pageBackground; }"
    "QWidget#alertButtons { background: @windowBackground; }"
    "QLabel, QWidget#alertBadge { background: transparent; }"
    "QLabel#alertMessage { color: @text; font-size: 14px; font-weight: bold; }"
    "QLabel#alertInformation { color: @secondaryText; font-size: 13px; }"
    "QPushButton { background: @controlSurface; color: @text; border: 1px solid @controlBorder;"
    "  border-radius: 4px; font-size: 13px; min-width: 72px; min-height: 26px;"
    "  padding: 0px 16px; }"
    "QPushButton:hover { border-color: @highlightOrange; }"
    "QPushButton:focus { border-color: @text; }"
    "QPushButton:default { background: @highlightOrange; color: black; font-weight: bold;"
    "  border-color: @highlightOrange; }"
    "QPushButton:default:hover { background: @highlightOrangeHover; }"
    "QPushButton:default:focus { border-color: @text; }";

// Badge colours: the warning glyph is black on the accent orange, the information glyph
// text on controlBorder.
const QColor kWarningBadge = palette::highlightOrange();
const QColor kWarningGlyph(Qt::black);
const QColor kInformationBadge = palette::controlBorder();
const QColor kInformationGlyph = palette::text();

QString uiText(int key) { return QString::fromStdString(languageText(key)); }

// The round badge beside the message: "!" for a warning, "i" for information.
class AlertBadge : public QWidget {
public:
    AlertBadge(AlertSheet::Style style, QWidget* parent) : QWidget(parent), style_(style) {
        setObjectName(QStringLiteral("alertBadge"));
        // The fixed square size makes drawEllipse(rect()) draw a circle.
        setFixedSize(kBadgeSize, kBadgeSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool warning = style_ == AlertSheet::Style::warning;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(warning ? kWarningBadge : kInformationBadge);
        painter.drawEllipse(rect());
        // The glyph is the widget font made bold at 20 px, centred in the 32 px circle.
        QFont glyphFont = font();
        glyphFont.setBold(true);
        glyphFont.setPixelSize(kBadgeGlyphSize);
        painter.setFont(glyphFont);
        painter.setPen(warning ? kWarningGlyph : kInformationGlyph);
        painter.drawText(rect(), Qt::AlignCenter, warning ? QStringLiteral("!") : QStringLiteral("i"));
    }

private:
    AlertSheet::Style style_;
};

QPushButton* makeButton(const QString& title, const char* name, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    // The object name lets a button be found with findChild.
    button->setObjectName(QLatin1String(name));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

AlertSheet::AlertSheet(Style style, Buttons buttons, const QString& message, const QString& information,
                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
#ifdef Q_OS_MACOS
    // On macOS the dialog is attached to its parent window as a sheet; showEvent still sets its
    // position.
    setWindowFlag(Qt::Sheet);
#endif
    setObjectName(kObjectName);
    // Closing deletes the alert, so the pointer returned by showMessage or askYesNo is valid only
    // until the alert closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setStyleSheet(palette::styleSheet(kStyle));
    // The window title stays empty; assistive tools read the message instead.
    setAccessibleName(message);
    setAccessibleDescription(information);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("alertBody"));
    body->setAttribute(Qt::WA_StyledBackground, true);
    message_ = new QLabel(message, body);
    message_->setObjectName(QStringLiteral("alertMessage"));
    message_->setWordWrap(true);
    // Plain text keeps markup-like characters in a message from being read as rich text.
    message_->setTextFormat(Qt::PlainText);
    information_ = new QLabel(information, body);
    information_->setObjectName(QStringLiteral("alertInformation"));
    information_->setWordWrap(true);
    information_->setTextFormat(Qt::PlainText);
    // A hidden label takes no room in the layout, so an alert without an informative line is
    // shorter.
    information_->setVisible(!information.isEmpty());

    auto* texts = new QVBoxLayout;
    texts->setSpacing(kTextSpacing);
    texts->addWidget(message_);
    texts->addWidget(information_);
    // The stretch keeps the labels at the top when the body is taller than the texts.
    texts->addStretch();
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(kBodyMargin, kBodyMargin, kBodyMargin, kBodyMargin);
    bodyLayout->setSpacing(kBodySpacing);
    // AlignTop keeps the badge level with the first line of the message.
    bodyLayout->addWidget(new AlertBadge(style, body), 0, Qt::AlignTop);
    bodyLayout->addLayout(texts, 1);

    auto* buttonRow = new QWidget(this);
    buttonRow->setObjectName(QStringLiteral("alertButtons"));
    buttonRow->setAttribute(Qt::WA_StyledBackground, true);
    auto* buttonLayout = new QHBoxLayout(buttonRow);
    buttonLayout->setContentsMargins(kBodyMargin, kButtonRowMarginY, kBodyMargin, kButtonRowMarginY);
    buttonLayout->setSpacing(kButtonSpacing);
    // The leading stretch pushes the buttons to the right edge.
    buttonLayout->addStretch();
    // The default button sits on the right, where Return's answer is expected.
    QPushButton* defaultButton = nullptr;
    if (buttons == Buttons::yesNo) {
        accept_ = makeButton(uiText(kTextYes), "alertYes", buttonRow);
        reject_ = makeButton(uiText(kTextNo), "alertNo", buttonRow);
        buttonLayout->addWidget(accept_);
        buttonLayout->addWidget(reject_);
        // Return answers NO in a yes/no alert; YES needs a click, or Space after moving the focus
        // to it.
        defaultButton = reject_;
    } else {
        accept_ = makeButton(uiText(kTextOk), "alertOk", buttonRow);
        buttonLayout->addWidget(accept_);
        defaultButton = accept_;
    }
    // Only the default button is autoDefault; otherwise a focused YES would become the default and
    // Return would accept. reject_ is null in a one-button alert, and the check skips it.
    for (QPushButton* button : {accept_.data(), reject_.data()}) {
        if (button != nullptr) {
            button->setAutoDefault(button == defaultButton);
        }
    }
    defaultButton->setDefault(true);
    // Focus starts on the default button, so Space also gives the default answer.
    defaultButton->setFocus(Qt::OtherFocusReason);
    connect(accept_, &QPushButton::clicked, this, &QDialog::accept);
    if (reject_ != nullptr) {
        connect(reject_, &QPushButton::clicked, this, &QDialog::reject);
    }
    // finished is emitted for accept and for reject, which Escape also calls, so each close that
    // goes through them reaches deliverAnswer.
    connect(this, &QDialog::finished, this, &AlertSheet::deliverAnswer);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    layout->setSpacing(0);
    layout->addWidget(body, 1);
    layout->addWidget(buttonRow);
    // The texts wrap at the fixed width; the height follows them in the style's fonts.
    ensurePolished();
    // heightForWidth returns -1 when nothing in the layout depends on width; sizeHint's height is
    // then used instead.
    const int height = heightForWidth(kWidth);
    setFixedSize(kWidth, height > 0 ? height : sizeHint().height());
}

AlertSheet* AlertSheet::showMessage(QWidget* parent, Style style, int messageKey,
                                    std::optional<int> informationKey, AnswerHandler onClosed) {
    auto* alert = new AlertSheet(style, Buttons::ok, uiText(messageKey),
                                 informationKey ? uiText(*informationKey) : QString(), parent);
    alert->setAnswerHandler(std::move(onClosed));
    // open() shows the alert window-modally and returns at once; the answer arrives later through
    // the handler.
    alert->open();
    return alert;
}

AlertSheet* AlertSheet::askYesNo(QWidget* parent, int messageKey, std::optional<int> informationKey,
                                 AnswerHandler onAnswer) {
    auto* alert = new AlertSheet(Style::warning, Buttons::yesNo, uiText(messageKey),
                                 informationKey ? uiText(*informationKey) : QString(), parent);
    alert->setAnswerHandler(std::move(onAnswer));
    alert->open();
    return alert;
}

QString AlertSheet::message() const { return message_->text(); }

QString AlertSheet::informativeText() const { return information_->text(); }

void AlertSheet::showEvent(QShowEvent* event) {
    // For a window at x = 100 that is 800 px wide, the centre x is 499, so the 420 px sheet moves
    // to x = 289, level with the window's top edge.
    if (const QWidget* host = parentWidget() != nullptr ? parentWidget()->window() : nullptr) {
        const QRect area = host->geometry();
        move(area.center().x() - width() / 2, area.top());
    }
    QDialog::showEvent(event);
    // The announcement follows the base showEvent, so the alert event refers to a widget that is
    // already shown.
    announce(this);
}

void AlertSheet::deliverAnswer(int result) {
    // Taken out first so that a handler opening another alert cannot be called twice.
    AnswerHandler handler = std::move(handler_);
    // A moved-from std::function is left in an unspecified state; setting it to nullptr guarantees
    // it is empty.
    handler_ = nullptr;
    if (handler) {
        // Only a click on OK or YES gives Accepted; every other result is false.
        handler(result == QDialog::Accepted);
    }
}
