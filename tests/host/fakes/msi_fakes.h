// Small fakes of the installer and its host for the native tests of the installer integration:
// the fake installer keeps a summary, tables as rows of fields, the SQL it was given, and answers
// installer calls from a queue while sending the messages a test scripts.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "msi/installer_api.h"
#include "msi/installer_host.h"

namespace velmora::testing {

// Public fields before the "what happened" block are set by a test first; the ones after it are
// read once the code under test has run. Databases, views, records, summaries and packages all
// take handles from one counter, and openHandles is the number created minus the non-zero ones
// closed.
class FakeInstallerApi : public msi::InstallerApi {
public:
    using Field = std::variant<int, std::string>;
    using Row = std::vector<Field>;

    // --- scripted behaviour ---
    std::deque<std::uint32_t> installResults;                       // one per InstallProduct/DoAction call
    // Sent at most once per fake, during the first InstallProduct, ApplyPatch or DoAction made
    // while a sink is set; each answer goes to answers in the same order.
    std::vector<std::pair<std::uint32_t, std::string>> messages;     // sent during the first installer call
    // Runs only when the scripted messages are about to be sent, on the thread making the
    // installer call.
    std::function<void()> beforeMessages;                             // called on the installer's thread first
    // Returned by QueryProductState; it stays -1 until a test sets it or productStateAfterRun
    // replaces it.
    int productState = -1;
    // Applied after the queued result is taken and before installThrows raises, so a throwing run
    // still leaves the new state.
    std::optional<int> productStateAfterRun;                         // the product's state once InstallProduct ran
    // QueryFeatureState answers 3 for a listed feature and 2 for any other, ignoring the product
    // code.
    std::vector<std::string> installedFeatures;                     // QueryFeatureState: local, the rest absent
    // Keys must match the SELECT text exactly; an unknown SELECT fails to open with 1615, while
    // other statements open and fetch from an empty table.
    std::map<std::string, std::vector<Row>> tables;                 // SELECT text -> its rows
    std::map<unsigned, std::string> summaryText;
    std::map<unsigned, int> summaryNumber;
    // When set, OpenDatabase returns 110 without assigning or counting a handle.
    bool failOpen = false;
    bool installThrows = false;                                      // InstallProduct raises (after its messages)
    // GetMode reads through operator[], so a mode never set answers false and is added to the map.
    std::map<int, bool> modes;

    // --- what happened ---
    std::vector<std::string> calls;      // function names in call order
    // Includes texts whose open then failed with 1615.
    std::vector<std::string> sql;        // every view opened
    // Every statement executed with a record: its text and the record's fields.
    std::vector<std::pair<std::string, std::vector<std::string>>> executedWithValues;
    // Filled by InstallProduct and ApplyPatch; DoAction adds nothing here.
    std::vector<std::string> commandLines;
    // Every SetProperty in call order, duplicates kept, whatever the handle.
    std::vector<std::pair<std::string, std::string>> packageProperties;
    std::vector<std::pair<std::string, std::string>> sources;        // (user, folder)
    std::vector<int> answers;             // the handler's answers to the scripted messages
    // One per DatabaseCommit call.
    int commits = 0;
    int openHandles = 0;
    // The current message handler; while null, runInstaller sends nothing and sendMessage returns
    // 0.
    msi::InstallerMessageSink* sink = nullptr;

    // The comma operator logs first and then returns 0.
    int SetInternalUI(int level) override { return log("SetInternalUI:" + std::to_string(level)), 0; }
    // Swaps in the new sink and hands back the old pointer inside the handler, so
    // RestoreExternalUI can put it back; nested set/restore pairs unwind in reverse order.
    msi::ExternalUiHandler SetExternalUI(msi::InstallerMessageSink* s, std::uint32_t filter) override {
        log("SetExternalUI:" + std::to_string(filter));
        return {reinterpret_cast<std::uintptr_t>(std::exchange(sink, s))};
    }
    void RestoreExternalUI(msi::ExternalUiHandler previous) override {
        log("RestoreExternalUI");
        sink = reinterpret_cast<msi::InstallerMessageSink*>(previous.handler);
    }
    // A message the installer sends on its own, outside any installer call; 0 when no handler.
    int sendMessage(std::uint32_t word, const std::string& text) { return sink ? sink->OnInstallerMessage(word, text) : 0; }
    // Always succeeds; all three arguments go into one calls entry.
    std::uint32_t EnableLog(std::uint32_t mode, const std::string& path, std::uint32_t attributes) override {
        log("EnableLog:" + std::to_string(mode) + ":" + path + ":" + std::to_string(attributes));
        return 0;
    }
    int QueryProductState(const std::string& code) override { return log("QueryProductState:" + code), productState; }
    int QueryFeatureState(const std::string&, const std::string& feature) override {
        return std::find(installedFeatures.begin(), installedFeatures.end(), feature) != installedFeatures.end() ? 3 : 2;
    }
    // Order matters: the command line is recorded, messages and the queued result come next, then
    // the state change, and only then the throw.
    std::uint32_t InstallProduct(const std::string& package, const std::string& commandLine) override {
        log("InstallProduct:" + package);
        commandLines.push_back(commandLine);
        const std::uint32_t result = runInstaller();
        if (productStateAfterRun) productState = *productStateAfterRun;
        if (installThrows) throw msi::InstallerLibraryError("Function not found: msi.dll.MsiInstallProductA");
        return result;
    }
    // Shares the message and result queues with InstallProduct but never changes productState.
    std::uint32_t ApplyPatch(const std::string& patch, const std::string& commandLine) override {
        log("ApplyPatch:" + patch);
        commandLines.push_back(commandLine);
        return runInstaller();
    }
    // The package handle counts toward openHandles like any other.
    std::uint32_t OpenPackage(const std::string& package, msi::MsiHandle& h) override {
        log("OpenPackage:" + package);
        h = newHandle();
        return 0;
    }
    std::uint32_t SetProperty(msi::MsiHandle, const std::string& n, const std::string& v) override {
        packageProperties.emplace_back(n, v);
        return 0;
    }
    // Uses the same runInstaller, so a DoAction can be the call that sends the messages and
    // consumes a queued result.
    std::uint32_t DoAction(msi::MsiHandle, const std::string& action) override {
        log("DoAction:" + action);
        return runInstaller();
    }
    bool GetMode(msi::MsiHandle, int mode) override { return modes[mode]; }
    // Closing handle 0 leaves the count alone; closing a record drops its table binding, but any
    // pending edits remain in pendingRow_.
    std::uint32_t CloseHandle(msi::MsiHandle h) override {
        if (h) --openHandles;
        records_.erase(h);
        return 0;
    }
    std::uint32_t SourceListAddSource(const std::string&, const std::string& user, const std::string& source) override {
        sources.emplace_back(user, source);
        return 0;
    }
    // Every product and property answers 1605 with an empty value.
    std::uint32_t GetProductInfo(const std::string&, const std::string&, std::string& value) override {
        value.clear();
        return 1605;
    }

    std::uint32_t OpenDatabase(const std::string& path, int mode, msi::MsiHandle& db) override {
        log("OpenDatabase:" + path + ":" + std::to_string(mode));
        if (failOpen) return 110;
        db = newHandle();
        return 0;
    }
    // rfind with position 0 is a prefix test; each opened view starts its fetch cursor at row 0.
    std::uint32_t DatabaseOpenView(msi::MsiHandle, const std::string& text, msi::MsiHandle& view) override {
        sql.push_back(text);
        if (text.rfind("SELECT", 0) == 0 && !tables.count(text)) return 1615;
        view = newHandle();
        views_[view] = {text, 0};
        return 0;
    }
    // A null record executes without being logged; otherwise every field must hold a string,
    // because std::get throws on an integer field.
    std::uint32_t ViewExecute(msi::MsiHandle view, msi::MsiHandle record) override {
        if (!record) return 0;
        std::vector<std::string> values;
        for (const Field& field : row(record)) values.push_back(std::get<std::string>(field));
        executedWithValues.emplace_back(views_[view].first, values);
        return 0;
    }
    // Each fetch makes a new record handle bound to the table row by index. With two rows, fetches
    // return 0, 0, then kNoMoreItems, and the cursor stays at 2.
    std::uint32_t ViewFetch(msi::MsiHandle view, msi::MsiHandle& record) override {
        auto& [text, next] = views_[view];
        auto& rows = tables[text];
        if (next >= rows.size()) return msi::kNoMoreItems;
        record = newHandle();
        records_[record] = {&rows, next++};
        return 0;
    }
    // The mode is only logged; pending edits for a fetched record are copied into its table row,
    // and records_.at throws for a record that ViewFetch did not produce.
    std::uint32_t ViewModify(msi::MsiHandle, int mode, msi::MsiHandle record) override {
        log("ViewModify:" + std::to_string(mode));
        auto& r = records_.at(record);
        (*r.first)[r.second] = pendingRow_.count(record) ? pendingRow_[record] : (*r.first)[r.second];
        return 0;
    }
    std::uint32_t ViewClose(msi::MsiHandle) override { return 0; }
    std::uint32_t DatabaseCommit(msi::MsiHandle) override { return ++commits, 0; }
    // Fields start as empty strings, so a created record can be passed to ViewExecute before all
    // of them are set.
    msi::MsiHandle CreateRecord(unsigned fieldCount) override {
        const msi::MsiHandle record = newHandle();
        pendingRow_[record] = Row(fieldCount, std::string());
        return record;
    }
    // Fields are 1-based and checked with at; reading an integer from a string field throws.
    int RecordGetInteger(msi::MsiHandle record, unsigned field) override { return std::get<int>(row(record).at(field - 1)); }
    std::uint32_t RecordSetInteger(msi::MsiHandle record, unsigned field, int value) override {
        edit(record).at(field - 1) = value;
        return 0;
    }
    // Keeps buffer - 1 characters, as a C buffer needs room for its terminator: buffer 5 turns
    // "ProductName" into "Prod".
    std::uint32_t RecordGetString(msi::MsiHandle record, unsigned field, std::string& value, std::size_t buffer) override {
        value = std::get<std::string>(row(record).at(field - 1)).substr(0, buffer - 1);
        return 0;
    }
    std::uint32_t RecordSetString(msi::MsiHandle record, unsigned field, const std::string& value) override {
        edit(record).at(field - 1) = value;
        return 0;
    }
    // All summary handles share one store, whatever the database or update count.
    std::uint32_t GetSummaryInformation(msi::MsiHandle, unsigned, msi::MsiHandle& summary) override {
        summary = newHandle();
        return 0;
    }
    // A property never set reads as empty and is added to summaryText.
    std::uint32_t SummaryInfoGetString(msi::MsiHandle, unsigned property, std::string& value, std::size_t buffer) override {
        value = summaryText[property].substr(0, buffer - 1);
        return 0;
    }
    std::uint32_t SummaryInfoSetString(msi::MsiHandle, unsigned property, const std::string& value) override {
        summaryText[property] = value;
        return 0;
    }
    std::uint32_t SummaryInfoSetInteger(msi::MsiHandle, unsigned property, int value) override {
        summaryNumber[property] = value;
        return 0;
    }
    std::uint32_t SummaryInfoPersist(msi::MsiHandle) override { return log("SummaryInfoPersist"), 0; }

    // Matches by prefix, so called("InstallProduct") is true after "InstallProduct:setup.msi".
    bool called(const std::string& prefix) const {
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) return true;
        return false;
    }

private:
    void log(const std::string& call) { calls.push_back(call); }
    // Handles start at 1, so 0 never names a live object.
    msi::MsiHandle newHandle() {
        ++openHandles;
        return ++lastHandle_;
    }
    // With the queue empty, every further call succeeds with 0.
    std::uint32_t runInstaller() {
        if (sink && !messagesSent_) {
            messagesSent_ = true;
            if (beforeMessages) beforeMessages();
            for (const auto& [word, text] : messages) answers.push_back(sink->OnInstallerMessage(word, text));
        }
        if (installResults.empty()) return 0;
        const std::uint32_t result = installResults.front();
        installResults.pop_front();
        return result;
    }
    // Pending edits win over the fetched row, so reads see values set earlier on the same record.
    const Row& row(msi::MsiHandle record) {
        if (pendingRow_.count(record)) return pendingRow_[record];
        auto& r = records_.at(record);
        return (*r.first)[r.second];
    }
    // Copy on write: the first set copies the fetched row into pendingRow_, and the table changes
    // only when ViewModify writes it back.
    Row& edit(msi::MsiHandle record) {
        if (!pendingRow_.count(record)) pendingRow_[record] = row(record);
        return pendingRow_[record];
    }

    msi::MsiHandle lastHandle_ = 0;
    bool messagesSent_ = false;
    std::map<msi::MsiHandle, std::pair<std::string, std::size_t>> views_;
    std::map<msi::MsiHandle, std::pair<std::vector<Row>*, std::size_t>> records_;
    // Rows for created records and edited copies of fetched ones, keyed by record handle.
    std::map<msi::MsiHandle, Row> pendingRow_;
};

// The file system is modelled as string lists, and dialogs answer from queues that a test fills.
class FakeInstallerHost : public msi::InstallerHost {
public:
    // A path with no entry comes back unchanged from ShortPath.
    std::map<std::string, std::string> shortForms;   // path -> short form ("" = none)
    std::vector<std::string> folders{"C:\\Setup\\data\\"};
    std::vector<std::string> files;
    std::map<std::string, std::string> written;      // files written, removed when deleted
    std::vector<std::string> removed;
    std::vector<unsigned> sleeps;
    std::vector<std::string> boxes;                  // caption | text | style
    // ShowMessageBox answers from the front; once empty, it answers 1.
    std::deque<int> buttons;
    // A nullopt entry stands for a cancelled dialog; an empty queue also gives nullopt.
    std::deque<std::optional<std::string>> browsed;
    // SetCurrentFolder pushes and CurrentFolder reads the last entry, so every change stays
    // visible to a test.
    std::vector<std::string> currentFolders{"C:\\Start\\"};
    bool nt = true;
    // Incremented before use, so the first NewGuid gives "{00000001-aaaa-bbbb-cccc-dddddddddddd}".
    int guids = 0;
    std::vector<std::string> cleanedProducts;

    bool FolderExists(const std::string& p) override { return has(folders, p); }
    bool FileExists(const std::string& p) override { return has(files, p); }
    std::string ShortPath(const std::string& p) override {
        auto it = shortForms.find(p);
        return it == shortForms.end() ? p : it->second;
    }
    // Always succeeds and never adds the same path twice.
    bool CreateFolders(const std::string& p) override {
        if (!has(folders, p)) folders.push_back(p);
        return true;
    }
    // Refuses any path containing "readonly", one listed in files, or one already written and not
    // yet removed.
    bool WriteTextFile(const std::string& p, const std::string& bytes) override {
        if (p.find("readonly") != std::string::npos || has(files, p) || written.count(p)) return false;
        written[p] = bytes;
        everWritten[p] = bytes;
        return true;
    }
    // Only written loses the entry; everWritten keeps it.
    void RemoveFile(const std::string& p) override {
        written.erase(p);
        removed.push_back(p);
    }
    std::string CurrentFolder() override { return currentFolders.back(); }
    void SetCurrentFolder(const std::string& p) override { currentFolders.push_back(p); }
    // Only 1603 and 1618 have texts, kept with their trailing spaces and CRLF; any other code
    // gives an empty string.
    std::string SystemMessage(std::uint32_t code) override {
        if (code == 1603) return "Fatal error during installation.\r\n";
        if (code == 1618) return "Another installation is already in progress.  \r\n";
        return {};
    }
    void Sleep(unsigned ms) override { sleeps.push_back(ms); }
    std::string AccountName() override { return "DOMAIN\\user"; }
    bool NtPlatform() override { return nt; }
    std::string NewGuid() override { return "{0000000" + std::to_string(++guids) + "-aaaa-bbbb-cccc-dddddddddddd}"; }
    std::string DateTimeText() override { return "11/12/2026 10:11:12"; }
    void RemoveStaleTempPackages(const std::string& code) override { cleanedProducts.push_back(code); }
    std::optional<std::string> BrowseForFolder(const std::string&, std::intptr_t) override {
        if (browsed.empty()) return std::nullopt;
        auto f = browsed.front();
        browsed.pop_front();
        return f;
    }
    // The owner and the final flag are ignored.
    int ShowMessageBox(std::intptr_t, const std::string& text, const std::string& caption, std::uint32_t style,
                       bool) override {
        boxes.push_back(caption + "|" + text + "|" + std::to_string(style));
        if (buttons.empty()) return 1;
        const int b = buttons.front();
        buttons.pop_front();
        return b;
    }

    // Every successful write, kept even after RemoveFile.
    std::map<std::string, std::string> everWritten;

private:
    static bool has(const std::vector<std::string>& list, const std::string& item) {
        for (const auto& x : list)
            if (x == item) return true;
        return false;
    }
};

} // namespace velmora::testing
