#pragma once

#include <QDialog>
#include <QLabel>
#include <QLatin1String>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <functional>
#include <optional>

// The application's alert: a dark panel shown as a sheet at the top of its parent's window.
// It is window-modal (only that window is blocked), open() returns at once and the answer
// arrives through a callback, and it deletes itself when it closes. The message appears once,
// in bold, with an optional informative line under it; the window title stays empty. Button
// titles come from the UI text tables in the language current when the alert is built.
class AlertSheet : public QDialog {
    Q_OBJECT

public:
    // Object name of every alert, by which an open one is found.
    static constexpr QLatin1String kObjectName{"alertSheet"};

    // The badge beside the message.
    enum class Style { warning, information };
    // ok: one button "OK" (the default). yesNo: "YES" and "NO"; NO is the default and the
    // safe answer.
    enum class Buttons { ok, yesNo };

    // Called once when the alert closes: true for OK or YES; false for NO, Escape, Return in a
    // yes/no alert, or any other close. Not called when the alert is destroyed with its parent
    // while still open.
    using AnswerHandler = std::function<void(bool accepted)>;

    // An empty `information` shows no informative line. `parent` is the widget whose window
    // the sheet covers; with nullptr the alert blocks every window.
    AlertSheet(Style style, Buttons buttons, const QString& message, const QString& information,
               QWidget* parent);

    // Builds a one-button alert from text keys in the current language and opens it.
    static AlertSheet* showMessage(QWidget* parent, Style style, int messageKey,
                                   std::optional<int> informationKey = std::nullopt,
                                   AnswerHandler onClosed = {});
    // Builds a YES/NO warning from text keys in the current language and opens it.
    static AlertSheet* askYesNo(QWidget* parent, int messageKey, std::optional<int> informationKey,
                                AnswerHandler onAnswer);

    // A question about the keyboard's data: closed as NO when the keyboard goes away, since its
    // answer could no longer reach it.
    void setAboutKeyboard(bool about) { aboutKeyboard_ = about; }
    bool aboutKeyboard() const { return aboutKeyboard_; }

    // Replaces the handler; set it before the alert closes.
    void setAnswerHandler(AnswerHandler handler) { handler_ = std::move(handler); }

    QString message() const;
    QString informativeText() const;
    // OK or YES.
    QPushButton* acceptButton() const { return accept_; }
    // NO; nullptr in a one-button alert.
    QPushButton* rejectButton() const { return reject_; }

protected:
    // Places the sheet at the top centre of the parent's window.
    void showEvent(QShowEvent* event) override;

private:
    void deliverAnswer(int result);

    QPointer<QLabel> message_;
    QPointer<QLabel> information_;
    QPointer<QPushButton> accept_;
    QPointer<QPushButton> reject_;
    AnswerHandler handler_;
    bool aboutKeyboard_ = false;
};
