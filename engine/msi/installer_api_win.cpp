// The installer API over the process's one msi.dll binding (platform/msi_library.h): the
// library is loaded from the system folder on the first call of any function and each function
// is looked up by name on its first use, so a system without the installer still starts and
// fails only the statement that needs it.
#include "msi/installer_api.h"

#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <functional>
#include <vector>

#include "platform/msi_library.h"

namespace velmora::msi {
namespace {

// These are the variant type tags MsiSummaryInfoSetPropertyA takes as its data type. The string
// setter passes kVtText with 0 and a null time. The integer setter passes kVtInteger with a null
// time and a null string.
constexpr UINT kVtText = 30;     // VT_LPSTR
constexpr UINT kVtInteger = 3;   // VT_I4

// A missing library or function is an InstallerLibraryError here, with the binding's text.
template <typename Function>
Function lookUp(const char* name) {
    // Both binding exceptions become the one error type the interface header declares for a
    // missing library or function, keeping the binding's message text, so nothing above this layer
    // deals with the binding's own exception types.
    try {
        return msiFunction<Function>(name);
    } catch (const LibraryNotFound& e) {
        throw InstallerLibraryError(e.what());
    } catch (const FunctionNotFound& e) {
        throw InstallerLibraryError(e.what());
    }
}

// The address of one installer function, looked up once (a failed look-up is tried again on the
// next call).
#define VELMORA_MSI(name) static const auto name##_ = lookUp<decltype(&::name)>(#name)

// The installer calls this for each message of a registered type. context is the pointer
// registered with MsiSetExternalUIA, so a registration with a null context answers 0 to every
// message. A null text reaches the sink as an empty string.
int WINAPI forwardMessage(LPVOID context, UINT word, LPCSTR text) {
    auto* sink = static_cast<InstallerMessageSink*>(context);
    try {
        return sink ? sink->OnInstallerMessage(word, text ? text : "") : 0;
    } catch (...) {
        return 0;   // nothing may unwind through the installer
    }
}

// call follows the installer's buffer convention: size goes in as the buffer's capacity in
// characters. A bufferChars of 0 still gets a one-character buffer, so the installer never
// receives a null buffer pointer.
std::uint32_t readString(std::string& value, std::size_t bufferChars,
                         const std::function<UINT(char*, DWORD*)>& call) {
    std::vector<char> buffer(bufferChars ? bufferChars : 1, '\0');
    DWORD size = static_cast<DWORD>(buffer.size());
    const UINT rc = call(buffer.data(), &size);
    // A value longer than the buffer comes back cut to the buffer, as the installer fills it.
    value.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    // A value too long for the buffer still counts as read. With bufferChars 1024 and a
    // 2000-character value, the caller gets at most 1023 characters and result 0, with no sign the
    // value was cut.
    return rc == ERROR_MORE_DATA ? ERROR_SUCCESS : rc;
}

// Each method names its function with VELMORA_MSI inside its own body. The function is looked up
// on that method's first call, and a missing function fails only the methods that use it, with
// InstallerLibraryError.
class WindowsInstallerApi : public InstallerApi {
public:
    int SetInternalUI(int level) override {
        VELMORA_MSI(MsiSetInternalUI);
        // A null window pointer leaves the owner of the installer's own user interface as it was.
        return MsiSetInternalUI_(static_cast<INSTALLUILEVEL>(level), nullptr);
    }
    ExternalUiHandler SetExternalUI(InstallerMessageSink* sink, std::uint32_t filter) override {
        // The previous handler travels as an integer inside ExternalUiHandler and is cast back to
        // a handler type in RestoreExternalUI.
        return {reinterpret_cast<std::uintptr_t>(setExternalUi(forwardMessage, filter, sink))};
    }
    void RestoreExternalUI(ExternalUiHandler previous) override {
        setExternalUi(reinterpret_cast<INSTALLUI_HANDLERA>(previous.handler), 0, nullptr);
    }
    std::uint32_t EnableLog(std::uint32_t mode, const std::string& path, std::uint32_t attributes) override {
        VELMORA_MSI(MsiEnableLogA);
        return MsiEnableLogA_(mode, path.c_str(), attributes);
    }
    int QueryProductState(const std::string& productCode) override {
        VELMORA_MSI(MsiQueryProductStateA);
        return MsiQueryProductStateA_(productCode.c_str());
    }
    int QueryFeatureState(const std::string& productCode, const std::string& feature) override {
        VELMORA_MSI(MsiQueryFeatureStateA);
        return MsiQueryFeatureStateA_(productCode.c_str(), feature.c_str());
    }
    std::uint32_t InstallProduct(const std::string& package, const std::string& commandLine) override {
        VELMORA_MSI(MsiInstallProductA);
        return MsiInstallProductA_(package.c_str(), commandLine.c_str());
    }
    std::uint32_t ApplyPatch(const std::string& patch, const std::string& commandLine) override {
        VELMORA_MSI(MsiApplyPatchA);
        return MsiApplyPatchA_(patch.c_str(), nullptr, INSTALLTYPE_DEFAULT, commandLine.c_str());
    }
    std::uint32_t OpenPackage(const std::string& package, MsiHandle& handle) override {
        VELMORA_MSI(MsiOpenPackageA);
        MSIHANDLE h = 0;
        const UINT rc = MsiOpenPackageA_(package.c_str(), &h);
        // h starts at 0, so when the call does not write it, the caller's handle becomes 0, which
        // ScopedHandle treats as nothing to close; the same pattern holds in every method below
        // that returns a handle.
        handle = h;
        return rc;
    }
    std::uint32_t SetProperty(MsiHandle install, const std::string& name, const std::string& value) override {
        VELMORA_MSI(MsiSetPropertyA);
        return MsiSetPropertyA_(install, name.c_str(), value.c_str());
    }
    std::uint32_t DoAction(MsiHandle install, const std::string& action) override {
        VELMORA_MSI(MsiDoActionA);
        return MsiDoActionA_(install, action.c_str());
    }
    bool GetMode(MsiHandle install, int mode) override {
        VELMORA_MSI(MsiGetMode);
        return MsiGetMode_(install, static_cast<MSIRUNMODE>(mode)) != FALSE;
    }
    std::uint32_t CloseHandle(MsiHandle handle) override {
        VELMORA_MSI(MsiCloseHandle);
        return MsiCloseHandle_(handle);
    }
    std::uint32_t SourceListAddSource(const std::string& productCode, const std::string& user,
                                      const std::string& source) override {
        VELMORA_MSI(MsiSourceListAddSourceA);
        return MsiSourceListAddSourceA_(productCode.c_str(), user.empty() ? nullptr : user.c_str(), 0, source.c_str());
    }
    std::uint32_t GetProductInfo(const std::string& productCode, const std::string& property, std::string& value) override {
        VELMORA_MSI(MsiGetProductInfoA);
        // Product information is read through a fixed buffer of 1024 characters, so a longer value
        // comes back cut with success.
        return readString(value, 1024, [&](char* buffer, DWORD* size) {
            return MsiGetProductInfoA_(productCode.c_str(), property.c_str(), buffer, size);
        });
    }

    std::uint32_t OpenDatabase(const std::string& path, int persistMode, MsiHandle& database) override {
        VELMORA_MSI(MsiOpenDatabaseA);
        MSIHANDLE h = 0;
        // MsiOpenDatabaseA takes its persist argument as a string pointer, which may instead carry
        // one of the small MSIDBOPEN constants. The mode is widened through intptr_t so the
        // integer reaches pointer size before the cast.
        const UINT rc = MsiOpenDatabaseA_(path.c_str(), reinterpret_cast<LPCSTR>(static_cast<std::intptr_t>(persistMode)), &h);
        database = h;
        return rc;
    }
    std::uint32_t DatabaseOpenView(MsiHandle database, const std::string& sql, MsiHandle& view) override {
        VELMORA_MSI(MsiDatabaseOpenViewA);
        MSIHANDLE h = 0;
        const UINT rc = MsiDatabaseOpenViewA_(database, sql.c_str(), &h);
        view = h;
        return rc;
    }
    std::uint32_t ViewExecute(MsiHandle view, MsiHandle record) override {
        VELMORA_MSI(MsiViewExecute);
        return MsiViewExecute_(view, record);
    }
    std::uint32_t ViewFetch(MsiHandle view, MsiHandle& record) override {
        VELMORA_MSI(MsiViewFetch);
        MSIHANDLE h = 0;
        // At the end of the rows the call answers ERROR_NO_MORE_ITEMS (kNoMoreItems, 259), and
        // record becomes 0 unless the installer wrote a handle.
        const UINT rc = MsiViewFetch_(view, &h);
        record = h;
        return rc;
    }
    std::uint32_t ViewModify(MsiHandle view, int mode, MsiHandle record) override {
        VELMORA_MSI(MsiViewModify);
        return MsiViewModify_(view, static_cast<MSIMODIFY>(mode), record);
    }
    std::uint32_t ViewClose(MsiHandle view) override {
        VELMORA_MSI(MsiViewClose);
        return MsiViewClose_(view);
    }
    std::uint32_t DatabaseCommit(MsiHandle database) override {
        VELMORA_MSI(MsiDatabaseCommit);
        return MsiDatabaseCommit_(database);
    }
    MsiHandle CreateRecord(unsigned fieldCount) override {
        VELMORA_MSI(MsiCreateRecord);
        return MsiCreateRecord_(fieldCount);
    }
    int RecordGetInteger(MsiHandle record, unsigned field) override {
        VELMORA_MSI(MsiRecordGetInteger);
        // An empty field does not come back as 0; the installer answers MSI_NULL_INTEGER for it.
        return MsiRecordGetInteger_(record, field);
    }
    std::uint32_t RecordSetInteger(MsiHandle record, unsigned field, int value) override {
        VELMORA_MSI(MsiRecordSetInteger);
        return MsiRecordSetInteger_(record, field, value);
    }
    std::uint32_t RecordGetString(MsiHandle record, unsigned field, std::string& value, std::size_t bufferChars) override {
        VELMORA_MSI(MsiRecordGetStringA);
        return readString(value, bufferChars, [&](char* buffer, DWORD* size) {
            return MsiRecordGetStringA_(record, field, buffer, size);
        });
    }
    std::uint32_t RecordSetString(MsiHandle record, unsigned field, const std::string& value) override {
        VELMORA_MSI(MsiRecordSetStringA);
        return MsiRecordSetStringA_(record, field, value.c_str());
    }
    std::uint32_t GetSummaryInformation(MsiHandle database, unsigned updateCount, MsiHandle& summary) override {
        VELMORA_MSI(MsiGetSummaryInformationA);
        MSIHANDLE h = 0;
        const UINT rc = MsiGetSummaryInformationA_(database, nullptr, updateCount, &h);
        summary = h;
        return rc;
    }
    std::uint32_t SummaryInfoGetString(MsiHandle summary, unsigned property, std::string& value,
                                       std::size_t bufferChars) override {
        VELMORA_MSI(MsiSummaryInfoGetPropertyA);
        return readString(value, bufferChars, [&](char* buffer, DWORD* size) {
            // The property's type, integer and time outputs go to locals that are dropped, so the
            // caller gets only the text.
            UINT type = 0;
            INT number = 0;
            FILETIME time{};
            return MsiSummaryInfoGetPropertyA_(summary, property, &type, &number, &time, buffer, size);
        });
    }
    std::uint32_t SummaryInfoSetString(MsiHandle summary, unsigned property, const std::string& value) override {
        VELMORA_MSI(MsiSummaryInfoSetPropertyA);
        return MsiSummaryInfoSetPropertyA_(summary, property, kVtText, 0, nullptr, value.c_str());
    }
    std::uint32_t SummaryInfoSetInteger(MsiHandle summary, unsigned property, int value) override {
        VELMORA_MSI(MsiSummaryInfoSetPropertyA);
        return MsiSummaryInfoSetPropertyA_(summary, property, kVtInteger, value, nullptr, nullptr);
    }
    std::uint32_t SummaryInfoPersist(MsiHandle summary) override {
        // The setters change only what the summary handle holds; this call writes those changes
        // back to the summary information stream of the database.
        VELMORA_MSI(MsiSummaryInfoPersist);
        return MsiSummaryInfoPersist_(summary);
    }

private:
    // One look-up for registering and restoring: once a handler is registered, restoring it
    // needs no further look-up that could fail.
    static INSTALLUI_HANDLERA setExternalUi(INSTALLUI_HANDLERA handler, DWORD filter, LPVOID context) {
        VELMORA_MSI(MsiSetExternalUIA);
        return MsiSetExternalUIA_(handler, filter, context);
    }
};

#undef VELMORA_MSI

} // namespace

InstallerApi& windowsInstallerApi() {
    // Every caller shares one object, built on the first call. It has no members, so the function
    // addresses live in the static locals of its methods and are shared by all callers as well.
    static WindowsInstallerApi api;
    return api;
}

} // namespace velmora::msi
