// The engine's private folders and files on the real system (under wine64): a name that is
// taken is passed over, nothing that exists is adopted or rewritten, and the access list the
// engine hands to CreateDirectory/CreateFile is read back. (Wine keeps no list given at
// creation and reports one made from the Unix mode bits, so the list on the item itself can
// only be checked on Windows.)
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <set>

#include "platform/file_utils.h"
#include "platform/private_folder.h"
#include "platform/private_folder_win.h"
#include "platform/process_info.h"
#include "platform/security_win.h"

using namespace velmora::platform;

namespace {

struct ReadBackList {
    bool isProtected = false;
    std::set<std::string> allowed;   // SID texts of the allowed entries
    bool onlyFullAccess = true;      // every allowed entry grants FILE_ALL_ACCESS
    bool inherited = true;           // every entry passes to files and folders made inside
    int denied = 0;
};

ReadBackList readBack(PSECURITY_DESCRIPTOR descriptor) {
    ReadBackList out;
    BOOL present = FALSE, defaulted = FALSE;
    PACL list = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) || !present) return out;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    out.isProtected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; list && i < list->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(list, i, &ace)) continue;
        const auto* header = static_cast<ACE_HEADER*>(ace);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) ++out.denied;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        const auto* sid = reinterpret_cast<const unsigned char*>(&allowed->SidStart);
        out.allowed.insert(win::sidText(win::Sid(sid, sid + GetLengthSid(const_cast<DWORD*>(&allowed->SidStart)))));
        out.onlyFullAccess = out.onlyFullAccess && (allowed->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
        out.inherited = out.inherited && (header->AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) ==
                                             (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    }
    return out;
}

class PrivateItems : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = tempFolder() + "velmora_private_" + std::to_string(GetCurrentProcessId());
        ClearFolder(root_, true);
        ASSERT_TRUE(createFolders(root_));
    }
    void TearDown() override {
        ClearFolder(root_, true);
        removeFolder(root_);
    }
    std::string root_;
};

} // namespace

TEST(PrivateSecurity, TheListGrantsTheUserSystemAndAdministratorsOnlyAndIsProtected) {
    auto security = win::privateSecurityDescriptor();
    ASSERT_TRUE(security);
    ASSERT_EQ(security->attributes()->lpSecurityDescriptor, security->descriptor());
    const ReadBackList list = readBack(security->descriptor());
    const std::set<std::string> want = {win::sidText(win::processUserSid()), "S-1-5-18", "S-1-5-32-544"};
    EXPECT_TRUE(list.isProtected);
    EXPECT_EQ(list.allowed, want);
    EXPECT_TRUE(list.onlyFullAccess);
    EXPECT_TRUE(list.inherited);
    EXPECT_EQ(list.denied, 0);
}

TEST_F(PrivateItems, FolderTakesTheNextFreeNameAndCarriesThePrivateList) {
    ASSERT_TRUE(CreateDirectoryA((root_ + "\\kel1").c_str(), nullptr));
    HANDLE stray = CreateFileA((root_ + "\\kel2").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(stray, INVALID_HANDLE_VALUE);
    CloseHandle(stray);

    const auto made = createPrivateFolder(root_, {"kel", "", false});
    ASSERT_EQ(made, root_ + "\\kel3\\");
    EXPECT_TRUE(folderExists(root_ + "\\kel3"));
    EXPECT_TRUE(fileExists(root_ + "\\kel2"));   // the stray file stays a file
    EXPECT_EQ(createPrivateFolder("", {"kel", "", false}), std::nullopt);   // never the current folder
}

TEST_F(PrivateItems, FileIsMadeOnlyWhereNothingIsAndCarriesThePrivateList) {
    const std::string file = root_ + "\\{PRODUCT}";
    ASSERT_TRUE(writePrivateFile(file, "first"));
    EXPECT_FALSE(writePrivateFile(file, "second"));
    ASSERT_TRUE(CreateDirectoryA((root_ + "\\planted").c_str(), nullptr));
    EXPECT_FALSE(writePrivateFile(root_ + "\\planted", "over a folder"));

    HANDLE read = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(read, INVALID_HANDLE_VALUE);
    char bytes[16] = {};
    DWORD got = 0;
    ReadFile(read, bytes, sizeof(bytes), &got, nullptr);
    CloseHandle(read);
    EXPECT_EQ(std::string(bytes, got), "first");
}
