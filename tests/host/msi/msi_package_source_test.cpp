// The package the builder generates for a project: components guarded by the activation
// property, run-time values from the exported properties, directories keyed by them, and the
// tables added by table files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "builder/media_writer.h"
#include "builder/package_builder.h"
#include "builder/file_io.h"

using namespace velmora::builder;
namespace fs = std::filesystem;

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string tableText(const PackageSource& source, const std::string& name) {
    for (const auto& [file, text] : source.tables)
        if (file == name) return text;
    return {};
}

} // namespace

TEST(PackageSource, StatementsBecomeGuardedRows) {
    const fs::path dir = fs::temp_directory_path() / "velmora_package_source_test";
    fs::create_directories(dir / "files");
    writeFile((dir / "files" / "a.txt").string(), "a");
    const Project project = parseProject(R"([product]
title: Source Test
product-code: {11111111-2222-4333-8444-555555555555}
revision-code: {22222222-2222-4333-8444-555555555555}
[script]
Install Files
  header: 0000000A
  | files
  | Main
  | $TARGETDIR$
Write Registry
  header: 0000000B
  | 2
  | REG_DWORD
  | Software\Fixed
  | $NAME$
  | 7
Create Shortcut
  header: 0000000C
  | $TARGETDIR$\a.txt
  | Example Viewer
  | $TARGETDIR$\Menu
  | Shows it
  | 
  | $TARGETDIR$
Delete Files
  header: 0000000D
  | $TARGETDIR$
  | *.tmp
  | FALSE
  | TRUE
Edit INI File
  header: 0000000E
  | $TARGETDIR$
  | app.ini
  | CREATE
  | Section
  | Key
  | Value
Set Environment
  header: 0000000F
  | APPHOME
  | $TARGETDIR$
  | USER
Copy/Move Local Files
  header: 00000010
  | $SOURCE$
  | *.dat
  | $TARGETDIR$
  | TRUE
)",
                                         dir.string());
    const PackageSource source = describePackage(project, dir.string());
    const std::string& wxs = source.wxs;
    // Install Files: a directory keyed by the exported folder property, the files under it.
    EXPECT_TRUE(has(wxs, "<Directory Id=\"P0000000A_1\" Name=\".\">")) << wxs;
    EXPECT_TRUE(has(wxs, "Name=\"a.txt\" Source=\"files/a.txt\"")) << wxs;
    EXPECT_TRUE(has(wxs, "<Property Id=\"A0000000A\" Value=\"FALSE\"/>"));
    // Registry: fixed parts stay, values with references come from the exported properties.
    EXPECT_TRUE(has(wxs, "Root=\"HKLM\" Key=\"Software\\Fixed\" Name=\"[P0000000B_2]\" Value=\"7\" Type=\"integer\"")) << wxs;
    // Shortcut: folder _1, target _2, no arguments, working folder _4.
    EXPECT_TRUE(has(wxs, "Directory=\"P0000000C_1\" Target=\"[P0000000C_2]\" Description=\"Shows it\" WorkingDirectory=\"P0000000C_4\"/>"))
        << wxs;
    EXPECT_EQ(std::count(source.queries.begin(), source.queries.end(),
                         "UPDATE `Shortcut` SET `Name`='Exampl~1|Example Viewer' WHERE `Shortcut`='S0000000C'"),
              1);
    // Each statement is a feature of its own, above the default install level, holding its
    // component; no component carries a condition (the engine names the features to have).
    for (const char* h : {"0000000A", "0000000B", "0000000C", "0000000D", "0000000E", "0000000F", "00000010"})
        EXPECT_TRUE(has(wxs, "<Feature Id=\"F" + std::string(h) + "\" Level=\"2\">\n<ComponentRef Id=\"C" + h + "\"/>")) << h << wxs;
    EXPECT_TRUE(std::none_of(source.queries.begin(), source.queries.end(), [](const std::string& q) { return has(q, "`Condition`"); }));
    EXPECT_TRUE(has(tableText(source, "RemoveFile.idt"), "R0000000D\tC0000000D\t*.tmp\tP0000000D_1\t2\n"));
    EXPECT_TRUE(has(tableText(source, "IniFile.idt"),
                    "I0000000E\tapp.ini\tP0000000E_1\t[P0000000E_2]\t[P0000000E_3]\t[P0000000E_4]\t1\tC0000000E\n"));
    EXPECT_TRUE(has(tableText(source, "Environment.idt"), "E0000000F\t=-APPHOME\t[P0000000F_1]\tC0000000F\n"));
    EXPECT_TRUE(has(tableText(source, "MoveFile.idt"), "M00000010\tC00000010\t*.dat\t\tP00000010_1\tP00000010_2\t1\n"));
    EXPECT_TRUE(has(source.queries.back(), "'WriteEnvironmentStrings',5200"));
    fs::remove_all(dir);
}

TEST(PackageSource, ServicesOdbcAndAssemblies) {
    const fs::path dir = fs::temp_directory_path() / "velmora_package_server_rows_test";
    fs::create_directories(dir / "bin");
    for (const char* file : {"bin/a.txt", "bin/svc.exe", "driver.dll", "setup.dll", "Lib.dll"}) writeFile((dir / file).string(), "x");
    const Project project = parseProject(R"([product]
title: Server Rows
product-code: {11111111-2222-4333-8444-555555555555}
[script]
Install Service
  header: 0000000B
  executable: $TARGETDIR$\SVC.EXE
  service-name: $SVC$
  start-type: 2
  display-name: Display
  description:
  reboot-message:
  service-type: 16
  error-control: 1
  load-order-group:
  dependencies: RpcSs~Tcpip~
  interactive: TRUE
  vital: TRUE
  account: $USER$
  password:
  arguments: -run
Install Files
  header: 0000000A
  | bin
  | Main
  | $TARGETDIR$\
Control Service
  header: 0000000C
  service-name: $SVC$
  arguments:
  start-on-install: TRUE
  stop-on-install: FALSE
  delete-on-install: FALSE
  start-on-remove: FALSE
  stop-on-remove: TRUE
  delete-on-remove: TRUE
  wait: TRUE
Install ODBC Driver
  header: 0000000D
  | Sample Driver
  | driver.dll
  | setup.dll
  | $TARGETDIR$\odbc
  | APILevel=1;FileUsage=0;
Create ODBC DSN
  header: 0000000E
  | SampleDsn
  | Sample Driver
  | user
  | Database=x.db
Install Assembly
  header: 0000000F
  | Lib.dll
  | Sample.Lib, Version=1.2.3.4, Culture=neutral
  | $TARGETDIR$\lib
  | FALSE
)",
                                         dir.string());
    const PackageSource source = describePackage(project, dir.string());
    const std::string& wxs = source.wxs;
    // The service's executable leaves the files' component for the service's own, in the same
    // folder, installed with the service's statement.
    EXPECT_TRUE(has(wxs, "<Component Id=\"C0000000A\" Guid=") && has(wxs, "Name=\"a.txt\"")) << wxs;
    // svc.exe is placed once: in the service's component, not among the files' components.
    EXPECT_EQ(wxs.find("Name=\"svc.exe\""), wxs.rfind("Name=\"svc.exe\"")) << wxs;
    EXPECT_TRUE(has(wxs, "<File Id=\"F0000000B_1\" Name=\"svc.exe\" Source=\"bin/svc.exe\" KeyPath=\"yes\"/>")) << wxs;
    EXPECT_LT(wxs.find("<Directory Id=\"P0000000A_1\""), wxs.find("<Component Id=\"C0000000B\""));
    EXPECT_TRUE(has(wxs, "<Feature Id=\"F0000000B\" Level=\"2\">\n<ComponentRef Id=\"C0000000B\"/>\n</Feature>")) << wxs;
    // Texts from the exported properties (empty ones stay empty), numbers and flags fixed;
    // interactive adds 0x100 to the type, vital 0x8000 to the error control.
    EXPECT_EQ(tableText(source, "ServiceInstall.idt").substr(tableText(source, "ServiceInstall.idt").rfind("ServiceInstall\n") + 15),
              "V0000000B\t[P0000000B_1]\t[P0000000B_2]\t272\t2\t32769\t\tRpcSs[~]Tcpip[~][~]\t[P0000000B_6]\t\t[P0000000B_8]\t"
              "C0000000B\t\n");
    // Control Service's events; the installed service is stopped and deleted on removal.
    EXPECT_TRUE(has(tableText(source, "ServiceControl.idt"), "K0000000C\t[P0000000C_1]\t161\t\t1\tC0000000C\n"));
    EXPECT_TRUE(has(tableText(source, "ServiceControl.idt"), "X0000000B\t[P0000000B_1]\t160\t\t1\tC0000000B\n"));
    // The driver's files in the exported folder, its attributes; the data source for the user.
    EXPECT_TRUE(has(wxs, "<Directory Id=\"P0000000D_1\" Name=\".\">\n<Component Id=\"C0000000D\"")) << wxs;
    EXPECT_TRUE(has(tableText(source, "ODBCDriver.idt"), "D0000000D\tC0000000D\tSample Driver\tF0000000D_1\tF0000000D_2\n"));
    EXPECT_TRUE(has(tableText(source, "ODBCAttribute.idt"), "D0000000D\tAPILevel\t1\nD0000000D\tFileUsage\t0\n"));
    EXPECT_TRUE(has(tableText(source, "ODBCDataSource.idt"), "O0000000E\tC0000000E\tSampleDsn\tSample Driver\t1\n"));
    EXPECT_TRUE(has(tableText(source, "ODBCSourceAttribute.idt"), "O0000000E\tDatabase\tx.db\n"));
    // A private assembly: its own file is its application file; the identity becomes name rows.
    EXPECT_TRUE(has(tableText(source, "MsiAssembly.idt"), "C0000000F\tF0000000F\tF0000000F_1\tF0000000F_1\t0\n"));
    EXPECT_TRUE(has(tableText(source, "MsiAssemblyName.idt"),
                    "C0000000F\tName\tSample.Lib\nC0000000F\tVersion\t1.2.3.4\nC0000000F\tCulture\tneutral\n"));
    for (const char* action : {"'InstallServices',5800", "'StartServices',5900", "'InstallODBC',5400", "'MsiPublishAssemblies',6250"})
        EXPECT_EQ(std::count_if(source.queries.begin(), source.queries.end(), [&](const std::string& q) { return has(q, action); }), 1)
            << action;
    fs::remove_all(dir);
}

TEST(PackageSource, StatementsThePackageCannotExpress) {
    const auto build = [](const std::string& script) {
        return describePackage(parseProject("[product]\ntitle: T\nproduct-code: {11111111-2222-4333-8444-555555555555}\n"
                                            "[script]\n" + script,
                                            fs::temp_directory_path().string()));
    };
    EXPECT_THROW(build("Write Registry\n  | 4\n  | REG_SZ\n  | K\n  | N\n  | V\n"), ProjectError);
    EXPECT_THROW(build("Install Files\n  | no-such-folder-here\n  | Main\n  | $TARGETDIR$\n"), ProjectError);
    // A service whose executable no Install Files statement installs in that folder; numbers
    // that are not numbers; assemblies without the identity they need; missing driver files.
    const std::string service = "Install Service\n  executable: $TARGETDIR$\\svc.exe\n  service-name: S\n";
    EXPECT_THROW(build(service), ProjectError);
    EXPECT_THROW(build("Install Service\n  executable: svc.exe\n"), ProjectError);
    const std::string files = "Install Files\n  | " + std::string(VELMORA_SOURCE_DIR) + "/samples/installer/files\n  | Main\n  | $APPDIR$\n";
    EXPECT_THROW(build(files + "Install Service\n  executable: $TARGETDIR$\\readme.txt\n"), ProjectError);
    EXPECT_NO_THROW(build(files + "Install Service\n  executable: $APPDIR$\\readme.txt\n"));
    EXPECT_THROW(build(files + "Install Service\n  executable: $APPDIR$\\readme.txt\nInstall Service\n  executable: $appdir$\\README.TXT\n"),
                 ProjectError);
    EXPECT_THROW(build(files + "Install Service\n  executable: $APPDIR$\\readme.txt\n  service-name: S\n  start-type: auto\n"),
                 ProjectError);
    const std::string lib = std::string(VELMORA_SOURCE_DIR) + "/samples/installer/files/readme.txt";
    EXPECT_THROW(build("Install Assembly\n  | " + lib + "\n  | Lib\n  | $A$\n"), ProjectError);
    EXPECT_THROW(build("Install Assembly\n  | " + lib + "\n  | Lib, Version=1.0.0.0\n  | $A$\n  | TRUE\n"), ProjectError);
    EXPECT_NO_THROW(build("Install Assembly\n  | " + lib + "\n  | Lib, Version=1.0.0.0, PublicKeyToken=0123456789abcdef\n  | $A$\n  | TRUE\n"));
    EXPECT_THROW(build("Install ODBC Driver\n  | D\n  | missing.dll\n  | \n  | $A$\n"), ProjectError);
    // A commented statement makes no rows.
    EXPECT_FALSE(has(build("Create Folder\n  commented\n  | $TARGETDIR$\n").wxs, "<Component"));
}

TEST(PackageSource, MediaFilesAreReadFromTheirMediaFolder) {
    const fs::path dir = fs::temp_directory_path() / "velmora_package_media_test";
    fs::remove_all(dir);
    fs::create_directories(dir / "media");
    writeFile((dir / "media" / "a.txt").string(), "a");
    writeFile((dir / "media" / "it's.txt").string(), "bbb");
    writeFile((dir / "packed.txt").string(), "c");
    const auto describe = [&](const std::string& kind) {
        return describePackage(parseProject("[product]\ntitle: T\nproduct-code: {11111111-2222-4333-8444-555555555555}\n"
                                            "build-kind: " + kind + "\n[script]\n"
                                            "Install Files\n  header: 0000000B\n  | packed.txt\n  | Main\n  | $TARGETDIR$\n"
                                            "Install Files\n  header: 0000000A\n  media: OFFLINE\\\n  | media\n  | Main\n  | $APPDIR$\n"
                                            "Install Service\n  header: 0000000C\n  executable: $APPDIR$\\a.txt\n  service-name: S\n",
                                            dir.string()),
                               dir.string());
    };
    const auto position = [](const PackageSource& source, const std::string& query) {
        return std::find(source.queries.begin(), source.queries.end(), query) - source.queries.begin();
    };

    // Build kind 2: the cabinet keeps only the statement without media; the media statement's
    // component lies at the end of a chain of folders whose targets are its destination and
    // whose sources are OFFLINE\<header>\<folder ID>\; a service's executable among its files
    // is read from there too.
    const PackageSource media = describe("2");
    EXPECT_TRUE(has(media.wxs, "Name=\"packed.txt\"")) << media.wxs;
    EXPECT_FALSE(has(media.wxs, "a.txt")) << media.wxs;
    EXPECT_TRUE(has(media.wxs, "<Directory Id=\"P0000000A_1\" Name=\".\">\n<Directory Id=\"M0000000A_1\" Name=\".\">\n"
                               "<Directory Id=\"M0000000A_2\" Name=\".\">\n<Directory Id=\"M0000000A_3\" Name=\".\">\n"
                               "<Component Id=\"C0000000A\""))
        << media.wxs;
    const std::size_t service = media.wxs.find("<Component Id=\"C0000000C\"");
    EXPECT_GT(service, media.wxs.find("<Directory Id=\"M0000000A_3\""));
    EXPECT_EQ(media.wxs.find("</Directory>", media.wxs.find("M0000000A_3")), media.wxs.find("</Directory>", service)) << media.wxs;
    const std::string id = folderId((dir / "media").string());
    const std::string packedAll = "UPDATE `File` SET `Attributes`=16896";
    const std::vector<std::string> rows = {
        "UPDATE `Directory` SET `DefaultDir`='.:OFFLINE' WHERE `Directory`='M0000000A_1'",
        "UPDATE `Directory` SET `DefaultDir`='.:0000000A' WHERE `Directory`='M0000000A_2'",
        "UPDATE `Directory` SET `DefaultDir`='.:" + id + "' WHERE `Directory`='M0000000A_3'",
        // Real sizes, uncompressed and vital, numbered after the cabinet's one file.
        "INSERT INTO `File` (`File`,`Component_`,`FileName`,`FileSize`,`Attributes`,`Sequence`) "
        "VALUES ('F0000000C_1','C0000000C','a.txt',1,8704,3)",
        "UPDATE `Component` SET `KeyPath`='F0000000C_1' WHERE `Component`='C0000000C'",
        "INSERT INTO `Media` (`DiskId`,`LastSequence`) VALUES (2,3)",
        "INSERT INTO `InstallExecuteSequence` (`Action`,`Condition`,`Sequence`) VALUES ('SetSourceDir','SRCDIR',790)",
    };
    for (const std::string& row : rows) {
        EXPECT_LT(static_cast<std::size_t>(position(media, row)), media.queries.size()) << row;
        // The cabinet's files are marked compressed before the media rows exist.
        EXPECT_LT(position(media, packedAll), position(media, row)) << row;
    }

    // The media file is a component of its own in the statement's feature, its key path.
    const auto fileRow = std::find_if(media.queries.begin(), media.queries.end(),
                                      [](const std::string& q) { return has(q, "INSERT INTO `File`") && has(q, "'it''s.txt',3,8704,2)"); });
    ASSERT_NE(fileRow, media.queries.end());
    const std::string key = fileRow->substr(fileRow->find("VALUES ('F") + 10, 32);
    EXPECT_TRUE(has(*fileRow, "VALUES ('F" + key + "','C" + key + "','it''s.txt'")) << *fileRow;
    for (const std::string& row :
         {"INSERT INTO `FeatureComponents` (`Feature_`,`Component_`) VALUES ('F0000000A','C" + key + "')",
          "INSERT INTO `Component` (`Component`,`ComponentId`,`Directory_`,`Attributes`,`KeyPath`) VALUES ('C" + key + "','{"}) {
        EXPECT_TRUE(std::any_of(media.queries.begin(), media.queries.end(), [&](const std::string& q) { return q.rfind(row, 0) == 0; }))
            << row;
    }

    // Any other build kind packs every file into the cabinet.
    const PackageSource packed = describe("0");
    EXPECT_TRUE(has(packed.wxs, "Name=\"a.txt\"")) << packed.wxs;
    EXPECT_FALSE(has(packed.wxs, "M0000000A_1"));
    EXPECT_TRUE(std::none_of(packed.queries.begin(), packed.queries.end(), [](const std::string& q) { return has(q, "INSERT INTO `File`"); }));
    fs::remove_all(dir);
}

// A file keeps its File id and component GUID from build to build, whatever files the project
// adds or drops around it (v1.0 numbered them by position, so the same id named another file in
// v1.1); the id follows the product and the file's place.
TEST(PackageSource, FileIdentitiesAreStableAcrossBuilds) {
    const fs::path dir = fs::temp_directory_path() / "velmora_package_stable_ids_test";
    fs::remove_all(dir);
    for (const char* file : {"v1/b.txt", "v1/old.txt", "v2/a.txt", "v2/b.txt", "v2/new.txt"}) {
        fs::create_directories((dir / file).parent_path());
        writeFile((dir / file).string(), file);
    }
    const auto describe = [&](const std::string& product, const std::string& source, const std::string& destination) {
        return describePackage(parseProject("[product]\ntitle: T\nproduct-code: " + product + "\n[script]\n"
                                            "Install Files\n  header: 0000000A\n  | " + source + "\n  | Main\n  | " + destination + "\n",
                                            dir.string()),
                               dir.string())
            .wxs;
    };
    // The component and file ids of the file with the given name.
    const auto identity = [](const std::string& wxs, const std::string& name) {
        const std::size_t file = wxs.find("Name=\"" + name + "\"");
        if (file == std::string::npos) return std::string("<missing>");
        const std::size_t component = wxs.rfind("<Component Id=", file);
        return wxs.substr(component, wxs.find(" Name=", component) - component);
    };
    const std::string product = "{11111111-2222-4333-8444-555555555555}";
    const std::string v1 = describe(product, "v1", "$TARGETDIR$\\bin");
    const std::string v2 = describe(product, "v2", "$targetdir$\\BIN\\");
    EXPECT_EQ(identity(v1, "b.txt"), identity(v2, "b.txt")) << v1 << v2;
    EXPECT_NE(identity(v1, "old.txt"), identity(v2, "new.txt"));
    EXPECT_EQ(identity(v2, "old.txt"), "<missing>");
    // Another product, or another folder, is another file.
    EXPECT_NE(identity(describe("{99999999-2222-4333-8444-555555555555}", "v1", "$TARGETDIR$\\bin"), "b.txt"), identity(v1, "b.txt"));
    EXPECT_NE(identity(describe(product, "v1", "$TARGETDIR$\\lib"), "b.txt"), identity(v1, "b.txt"));
    // Each file is the key path of its own component.
    const std::string b = identity(v1, "b.txt");
    EXPECT_TRUE(has(v1, b + " Name=\"b.txt\" Source=\"v1/b.txt\" KeyPath=\"yes\"/></Component>")) << v1;
    // Two statements that put the same file in the same place are refused.
    EXPECT_THROW(describePackage(parseProject("[product]\ntitle: T\nproduct-code: " + product + "\n[script]\n"
                                              "Install Files\n  | v1\n  | Main\n  | $TARGETDIR$\n"
                                              "Install Files\n  | v1/b.txt\n  | Main\n  | $TARGETDIR$\\\n",
                                              dir.string()),
                                 dir.string()),
                 ProjectError);
    fs::remove_all(dir);
}
