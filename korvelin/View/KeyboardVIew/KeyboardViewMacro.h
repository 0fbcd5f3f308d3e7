#pragma once

#include <QList>
#include <QPointer>
#include <QVariantMap>

#include <cstdint>
#include <memory>

#include "SQLite/SettingKeys.h"
#include "View/KeyboardVIew/KeyboardPage.h"

class LocalKeyMonitor;
class PageListTable;
class QKeyEvent;

// The macro page: the macro list, the selected macro's event list, recording from the keyboard,
// inserting and deleting events. Every stored change is followed by the macro table download.
class KeyboardViewMacro : public KeyboardPage {
    Q_OBJECT

public:
    KeyboardViewMacro(const PageContext& context, QWidget* view);
    ~KeyboardViewMacro() override;

    QList<PageListTable*> lists() const override;
    // Leaving the page resets the insert kind and ends a running recording as the record
    // button does.
    void leave() override;
    void applyLanguage() override;

    void initMacroList();
    void setMacroTableSelect(int row);
    void loadMacroRecordData(int row);
    // The event list's selection moved to `row` (-1: none).
    void recordSelectionDidChange(int row);
    void startMacroRecordMoniter();
    // Ends the capture, stores the selected macro's events and sends the macro table; the
    // recorder state and the record button are left as they are.
    void stopMacroRecord();
    void fillMacroRecord(QKeyEvent* event);
    void resetInsertEventRadioButtons();
    // A number field of this page (tags 101, 103) ended editing with `text`.
    void controlTextDidChange(int tag, const QString& text);

    MacroRecordState macroRecordType = MacroRecordState::idle;
    std::unique_ptr<LocalKeyMonitor> eventHandler;
    QList<QVariantMap> MacroListDatas;
    QList<QVariantMap> RecordListDatas;
    QPointer<PageListTable> macro_table;
    QPointer<PageListTable> record_table;
};
