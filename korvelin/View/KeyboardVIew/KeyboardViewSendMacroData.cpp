/*
 * Builds the macro table download from every stored macro. storedMacroRecords flattens the store's
 * event lists into protocol records. SaveMacroToKeyboard checks the memory use, builds the table,
 * and only then opens a ReportSender. A failed check or build therefore sends nothing, and the
 * keyboard keeps its old table.
 */
#include "View/KeyboardVIew/KeyboardViewSendMacroData.h"

#include <vector>

#include "Protocol/CommandReport.h"
#include "Protocol/MacroTable.h"
#include "SQLite/DeviceSQLite.h"

using namespace protocol;

std::vector<std::vector<MacroRecord>> storedMacroRecords(DeviceSQLite& db) {
    std::vector<MacroEventList> macros;
    // A failed query returns an empty list, which cannot be told apart from having no macros.
    if (!db.queryMacroEventLists(macros)) return {};
    std::vector<std::vector<MacroRecord>> events;
    events.reserve(macros.size());
    for (const MacroEventList& macro : macros) {
        auto& list = events.emplace_back();
        list.reserve(macro.events.size());
        for (const MacroEventList::Event& e : macro.events)
            list.push_back({e.recordType, e.recordValue});
    }
    return events;
}

void SaveMacroToKeyboard(const KeyboardLink& link) {
    if (!link.storeOpen()) return;
    const std::vector<std::vector<MacroRecord>> events = storedMacroRecords(*link.deviceDB);
    // The macro page says so while the stored macros do not fit.
    if (!macroMemoryUse(events).fits()) return;
    const auto table = buildMacroTable(events);
    if (!table) return;  // beyond the keyboard's table: the keyboard keeps its previous macros

    ReportSender send(link);
    send.command(buildCommandReport(kCmdMacroPrepare, 0));
    send.command(buildCommandReport(kCmdMacroTable, static_cast<std::uint8_t>(table->reportCount)));
    send.pause();
    // The length covers one report more than the table: series sends length/64 - 1 slices, so with
    // 64-byte reports a 5-report table passes 6 report lengths and sends 5.
    send.series(table->bytes, (table->reportCount + 1) * kReportSize);
    send.pause();
    send.command(buildCommandReport(kCmdFinish, 0));
}
