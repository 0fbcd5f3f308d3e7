#include <iostream>
#include <vector>

#include "Helper/CallBackFunctions.h"
#include "Helper/Keylogger.h"
#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewMacro.h"

// Macro page: the connection logic's entry points and the local key-event monitor.

KeyboardViewMacro::KeyboardViewMacro(const PageContext& context, QWidget* view)
    : KeyboardPage(context, view) {
    macro_table = new PageListTable(listid::kMacroList, QStringLiteral("name"), view);
    macro_table->setGeometry(10, 10, 190, 540);
    record_table = new PageListTable(listid::kRecordList, QStringLiteral("text"), view);
    record_table->setGeometry(210, 10, 300, 540);
}

KeyboardViewMacro::~KeyboardViewMacro() = default;

QList<PageListTable*> KeyboardViewMacro::lists() const {
    return {macro_table.data(), record_table.data()};
}

void KeyboardViewMacro::leave() {
    resetInsertEventRadioButtons();
    if (macroRecordType == MacroRecordState::recording) {
        macroRecordType = MacroRecordState::idle;
        stopMacroRecord();
    }
}

void KeyboardViewMacro::applyLanguage() {}

void KeyboardViewMacro::recordSelectionDidChange(int) {}

void KeyboardViewMacro::controlTextDidChange(int, const QString&) {}

void KeyboardViewMacro::initMacroList() {
    RecordListDatas.clear();
    record_table->reloadData(RecordListDatas);
    MacroListDatas.clear();
    std::vector<MacroInfo> macros;
    if (store() != nullptr) {
        store()->queryAllMacroData(macros);
    }
    for (const MacroInfo& macro : macros) {
        MacroListDatas.append(QVariantMap{
            {QStringLiteral("icon"), QStringLiteral("icon")},
            {QStringLiteral("text"), QString::fromStdString(macro.macroName)},
            {QStringLiteral("name"), QString::fromStdString(macro.macroName)},
            {QStringLiteral("macroid"), QVariant::fromValue<qlonglong>(macro.macroId)}});
    }
    macro_table->reloadData(MacroListDatas);
    if (!MacroListDatas.isEmpty()) {
        setMacroTableSelect(0);
        loadMacroRecordData(0);
    }
}

void KeyboardViewMacro::setMacroTableSelect(int row) {
    macro_table->selectRowIndex(row);
}

void KeyboardViewMacro::loadMacroRecordData(int row) {
    if (row < 0 || row >= MacroListDatas.size()) {
        return;
    }
    RecordListDatas.clear();
    std::vector<RecordInfo> records;
    if (store() != nullptr) {
        store()->queryMacroRecord(MacroListDatas[row].value(QStringLiteral("macroid")).toLongLong(),
                                   records);
    }
    for (const RecordInfo& record : records) {
        RecordListDatas.append(
            QVariantMap{{QStringLiteral("type"), QVariant::fromValue<qlonglong>(record.recordType)},
                        {QStringLiteral("text"), QString::fromStdString(record.recordDesc)},
                        {QStringLiteral("value"), QVariant::fromValue<qlonglong>(record.recordValue)}});
    }
    record_table->reloadData(RecordListDatas);
}

void KeyboardViewMacro::startMacroRecordMoniter() {
    GLOBAL_LAST_PRESS_KEY_SCANCODE = 0;
    if (eventHandler) {
        return;
    }
    eventHandler = context().inputMonitor.addLocalMonitorForKeyEvents(
        [this](QKeyEvent* event) { fillMacroRecord(event); });
}

void KeyboardViewMacro::stopMacroRecord() {
    eventHandler.reset();
    GLOBAL_LAST_PRESS_KEY_SCANCODE = 0;
    resetInsertEventRadioButtons();
    host().downloadMacroTable();
}

void KeyboardViewMacro::fillMacroRecord(QKeyEvent*) {
    if (GLOBAL_LAST_PRESS_KEY_SCANCODE == 0) {
        return;
    }
    std::cout << "fillMacroRecord " << std::endl;
}

void KeyboardViewMacro::resetInsertEventRadioButtons() {}
