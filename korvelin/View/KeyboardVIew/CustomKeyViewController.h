#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Core/KeyAssignmentModel.h"

class Keylogger;
class LocalKeyMonitor;
class NotificationCenter;

// The key the custom-function window edits and what its Save works with, handed over by the key
// page when it opens the window. The key assignments are the core's and outlive the window.
struct CustomKeyTarget {
    std::int64_t keyValue = 0;  // key code of the key being edited
    std::int64_t profile = 0;   // profile id
    std::int64_t layer = 0;     // 0 top, 1 Fn
    QString description;        // the key's full name
    // Where the assignment is read, stored and downloaded from; null: nothing is.
    korvelin::KeyAssignmentModel* keys = nullptr;
};

// Content of the custom-function window: the user picks a function type and a function, a
// macro with its play mode, or presses a key combination, and saves it as the assignment of
// the target's key, profile and layer; the key assignments then download the key table(s) it
// changed.
class CustomKeyViewController : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 440;
    static constexpr int kHeight = 300;

    // `target`: the key edited and where the result goes. `keylogger`: the key input monitor
    // whose held-key state the combination capture reads (nullptr: no capture). `center`: where
    // the closing is posted (nullptr: default centre).
    explicit CustomKeyViewController(CustomKeyTarget target, Keylogger* keylogger = nullptr,
                                     NotificationCenter* center = nullptr, QWidget* parent = nullptr);
    ~CustomKeyViewController() override;

    // Builds the choice lists in the interface language.
    void initCustomKeyData();
    // Fills the combo boxes and shows the key's stored assignment (type, function, captured
    // combination, macro, play mode and loop count), or "Default Function" when it has none;
    // runs when the window is shown, so Save without a change stores what is already stored.
    void viewWillAppear();
    // Shows `assignment` in the controls as if the user had chosen it.
    void showAssignment(const korvelin::KeyAssignment& assignment);

    void functiontype_action(QComboBox* combo);
    // Chooses function type row `row`: shows the controls of that type.
    void ResetFunctionType(int row);
    // Chooses row `row` of the function combo box (-1: none).
    void SetFunctionValue(int row);
    // Chooses play mode row `row`: row 1 shows the loop count.
    void macroPlayTypeChanged(int row);

    // Key combination capture (function type "Keyboard Function").
    void startLocalEventMoniter();
    void stopLocalEventMoniter();
    bool isCapturing() const { return eventHandler != nullptr; }
    // Takes the held modifiers (press order) and the first held ordinary key from the input
    // state into the combination; keys this keyboard lacks are left out. A press that leaves
    // nothing keeps the previous combination.
    void fillBindInput();

    // The assignment the current choice stores, or nothing when the choice stores nothing. A
    // choice without a function (a macro when there is none) is the key's own function.
    std::optional<korvelin::KeyAssignment> assignmentForChoice() const;
    // Stores the choice through the key assignments, which download the key table(s) changed;
    // a choice the store refuses changes nothing and sends nothing.
    void keyAssignment();
    // Save button: stores the choice, then closes the window.
    void savekeyfunc_action();
    // Close button and Escape: closes the window without storing or downloading.
    void cancel_action();
    // The window is closing: ends the capture and posts "customKeywindowCloseDid" with the
    // object {"saved": whether Save closed it}.
    void customKeyWindowClose();
    bool saved() const { return saved_; }

    // ---- State ----
    std::int64_t currentProfile = 0;
    std::int64_t keyValue = 0;
    std::int64_t fnLayer = 0;
    korvelin::KeyAssignmentModel* keyModel = nullptr;  // the target's
    int key_functiontypevalue = 1;
    std::int64_t key_functionvalue = 0;
    QList<QVariantMap> keyFunctionTypeDatas;
    QList<QVariantMap> keyFunctionMouseDatas;
    QList<QVariantMap> keyFunctionMultimediaDatas;
    QList<QVariantMap> keyFunctionMacShortcutsDatas;
    QList<QVariantMap> keyFunctionMacroTypeDatas;
    QList<QVariantMap> keyFunctionMacroDatas;
    std::vector<std::int64_t> currentModifyKeys;
    QString currentModifyKeysStr;
    std::unique_ptr<LocalKeyMonitor> eventHandler;

    // ---- Controls ----
    QPointer<QLineEdit> key_textfield;
    QPointer<QLabel> keyfunc_label;
    QPointer<QComboBox> keyfunctype_combox;
    // Label of the second row: "Function" over the function list, "Key combination" over the
    // combination field; hidden with them.
    QPointer<QLabel> label_function;
    QPointer<QComboBox> keyfunc_combox;
    QPointer<QLineEdit> keyfunc_edit;
    QPointer<QLabel> label_macrotype;
    QPointer<QComboBox> combox_macrotype;
    QPointer<QLabel> label_macroplaytime;
    QPointer<QLineEdit> edit_macroplaytime;
    QPointer<QPushButton> key_savedatabtn;
    QPointer<QPushButton> key_closebtn;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // While capturing, the combination field holds the keyboard focus and takes every key
    // itself, so a captured key never edits the form (a letter choosing another type, Space
    // opening a list, Tab moving to Save); only Escape (closes the window) and the exit chord
    // of control/KeyCaptureExit.h (moves on to Save, keeping the combination) leave it. Keys that reach
    // the type list (closed or open) are noted, so the key that chooses "Keyboard Function" is not
    // captured.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    korvelin::KeyLayer layer() const;
    void buildControls();
    void hidePlayModeControls();
    // Shows the second row's label for what the row shows now.
    void showFunctionLabel();
    // The list the function combo box shows for a type; nullptr for types without one.
    const QList<QVariantMap>* functionList(int type) const;
    void showFunctionList(const QList<QVariantMap>& list);
    static void fillCombo(QComboBox* combo, const QList<QVariantMap>& list);

    // A key event the type list received: the keystroke it belongs to.
    struct Keystroke {
        quint32 nativeScanCode = 0;
        quint64 timestamp = 0;
    };
    // Whether a keystroke seen by the capture is the one that chose a type list row (or its
    // repeats while still held).
    bool isChoosingKeystroke(const QKeyEvent& event);

    std::optional<Keystroke> choosingKey_;
    // The combination as it was before the first of the keys held now (what the exit chord
    // gives back).
    struct Combination {
        std::vector<std::int64_t> keys;
        QString codes;
        QString shown;
    };
    Combination beforeChord_;
    Keylogger* keylogger_;
    NotificationCenter* center_;
    bool closePosted_ = false;
    bool saved_ = false;
};
