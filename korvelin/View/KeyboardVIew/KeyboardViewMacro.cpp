#include <iostream>
#include <vector>

#include "Helper/CallBackFunctions.h"
#include "Helper/Keylogger.h"
#include "SQLite/DeviceSQLite.h"
#include "AppDelegate.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewController.h"

// Macro page: the connection logic's entry points and the local key-event monitor.

void KeyboardViewController::initMacroList() {
    RecordListDatas.clear();
    record_table->reloadData(RecordListDatas);
    MacroListDatas.clear();
    std::vector<MacroInfo> macros;
    if (deviceDB) {
        deviceDB->queryAllMacroData(macros);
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

void KeyboardViewController::setMacroTableSelect(int row) {
    macro_table->selectRowIndex(row);
}

void KeyboardViewController::loadMacroRecordData(int row) {
    if (row < 0 || row >= MacroListDatas.size()) {
        return;
    }
    RecordListDatas.clear();
    std::vector<RecordInfo> records;
    if (deviceDB) {
        deviceDB->queryMacroRecord(MacroListDatas[row].value(QStringLiteral("macroid")).toLongLong(),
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

void KeyboardViewController::startMacroRecordMoniter() {
    GLOBAL_LAST_PRESS_KEY_SCANCODE = 0;
    if (eventHandler) {
        return;
    }
    eventHandler = AppDelegate::keylogger().addLocalMonitorForKeyEvents(
        [this](QKeyEvent* event) { fillMacroRecord(event); });
}

void KeyboardViewController::stopMacroRecord() {
    eventHandler.reset();
    GLOBAL_LAST_PRESS_KEY_SCANCODE = 0;
    resetInsertEventRadioButtons();
    downloadMacroTable();
}

void KeyboardViewController::fillMacroRecord(QKeyEvent*) {
    if (GLOBAL_LAST_PRESS_KEY_SCANCODE == 0) {
        return;
    }
    std::cout << "fillMacroRecord " << std::endl;
}

void KeyboardViewController::resetInsertEventRadioButtons() {}
