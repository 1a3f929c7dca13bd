// Every built-in command's name and the names of its parameters, in parameter order (parameter
// 1 first). Handlers, the compile pass and the builder read parameters through the constants
// here, so a parameter number is written once, next to its name. A constant is computed from
// the name list at compile time: a name that is not in the list does not compile.
//
// Commands that no code here reads parameters of by number keep their parameter names in the
// registry's table only (command_registry.cpp). A command whose parameters are not described
// has no names; the builder then keeps its parameters positional.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmora::params {

// The number (from 1) of the parameter called name.
template <std::size_t N>
consteval std::size_t number(const std::string_view (&names)[N], std::string_view name) {
    // A linear search in list order; with a repeated name the first position wins, so a later copy
    // could never be reached through a constant. Names match exactly, letter case and spaces
    // included: asking If's list for "value" finds nothing.
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return i + 1;
    // number is consteval, so every call must be a constant expression; a call that reaches this
    // throw is not one, and the program is ill-formed instead of getting a wrong number at run
    // time.
    throw "no parameter of that name";   // not a constant: the constant's definition fails to compile
}

// --- control flow and dialogs ---

struct If {
    // Each struct pairs the command's name with its list; the list's order is the parameter order,
    // and its size N is deduced when it is passed to number.
    static constexpr std::string_view kCommand = "If";
    // Worked: Value is the third name, so number finds it at index 2 and returns 3; the four
    // constants come out as 1 to 4 in list order.
    static constexpr std::string_view kNames[] = {"Variable", "Operator", "Value", "Negate"};
    // Each constant is computed while the class is compiled, so a misspelt name such as "Operater"
    // stops the build at this line.
    static constexpr std::size_t kVariable = number(kNames, "Variable"), kOperator = number(kNames, "Operator"),
                                 kValue = number(kNames, "Value"), kNegate = number(kNames, "Negate");
};
// Else If reads its condition exactly as If does.
struct ElseIf : If {
    // Only the command name is redeclared; kNames and all four numbers are inherited, so
    // ElseIf::kValue is If::kValue, 3, and reordering If's list moves both.
    static constexpr std::string_view kCommand = "Else If";
};
// The label's name is the single parameter, at 1.
struct Label {
    static constexpr std::string_view kCommand = "Label";
    static constexpr std::string_view kNames[] = {"Label"};
    static constexpr std::size_t kLabel = number(kNames, "Label");
};
// The same one-name list as Label, declared separately: kLabel is 1 here too, but changing one
// list does not change the other.
struct GoToLabel {
    static constexpr std::string_view kCommand = "GoTo Label";
    static constexpr std::string_view kNames[] = {"Label"};
    static constexpr std::size_t kLabel = number(kNames, "Label");
};
struct DisplayDialog {
    static constexpr std::string_view kCommand = "Display Dialog";
    // Reserved holds position 5 without a constant of its own, which is what puts kInvertCondition
    // at 6; taking it out of the list would move that number to 5.
    static constexpr std::string_view kNames[] = {"Dialog", "Result Variable", "Modal", "Condition Variable", "Reserved",
                                                  "Invert Condition"};
    // Dialog 1, Result Variable 2, Modal 3 and Condition Variable 4, all before the unnumbered
    // Reserved.
    static constexpr std::size_t kDialog = number(kNames, "Dialog"), kResultVariable = number(kNames, "Result Variable"),
                                 kModal = number(kNames, "Modal"), kConditionVariable = number(kNames, "Condition Variable"),
                                 kInvertCondition = number(kNames, "Invert Condition");
};
struct WebMediaBlock {
    static constexpr std::string_view kCommand = "Web Media Block";
    // Unused Flag keeps position 3 in the list but has no constant, so only positions 1 and 2 are
    // read by number.
    static constexpr std::string_view kNames[] = {"Block Name", "Download URLs", "Unused Flag"};
    static constexpr std::size_t kBlockName = number(kNames, "Block Name"), kDownloadUrls = number(kNames, "Download URLs");
};
struct Extract7ZipArchive {
    static constexpr std::string_view kCommand = "Extract 7Zip Archive";
    // Six names numbered 1 to 6 in this order: the archive first, the output folder 2, the result
    // 3, the password 4, Overwrite 5 and Recreate Folders last at 6.
    static constexpr std::string_view kNames[] = {"Archive",  "Output Folder", "Result Variable",
                                                  "Password", "Overwrite",     "Recreate Folders"};
    static constexpr std::size_t kArchive = number(kNames, "Archive"), kOutputFolder = number(kNames, "Output Folder"),
                                 kResultVariable = number(kNames, "Result Variable"), kPassword = number(kNames, "Password"),
                                 kOverwrite = number(kNames, "Overwrite"), kRecreateFolders = number(kNames, "Recreate Folders");
};
struct RunLightModeSetup {
    static constexpr std::string_view kCommand = "Run Light Mode Setup";
    // The result variable is 2 here, straight after the setup file, with the command line at 3 and
    // Wait last at 4.
    static constexpr std::string_view kNames[] = {"Setup File", "Result Variable", "Command Line", "Wait"};
    static constexpr std::size_t kSetupFile = number(kNames, "Setup File"), kResultVariable = number(kNames, "Result Variable"),
                                 kCommandLine = number(kNames, "Command Line"), kWait = number(kNames, "Wait");
};
struct Comment {
    static constexpr std::string_view kCommand = "Comment";
    // A name list with no constants: number is never called on it, so nothing here reads the
    // comment's text by number.
    static constexpr std::string_view kNames[] = {"Text"};
};

// --- values and text ---

struct SetVariable {
    static constexpr std::string_view kCommand = "Set Variable";
    // Variable is 1 and Value 2; Localization Variable below keeps an identical but separate list.
    static constexpr std::string_view kNames[] = {"Variable", "Value"};
    static constexpr std::size_t kVariable = number(kNames, "Variable"), kValue = number(kNames, "Value");
};
struct LocalizationVariable {
    static constexpr std::string_view kCommand = "Localization Variable";
    // The same two names and numbers as Set Variable, but not derived from it, so the two lists
    // can drift apart without any compile error.
    static constexpr std::string_view kNames[] = {"Variable", "Value"};
    static constexpr std::size_t kVariable = number(kNames, "Variable"), kValue = number(kNames, "Value");
};
struct EvaluateExpression {
    static constexpr std::string_view kCommand = "Evaluate Expression";
    // The result variable comes after the expression here, at 2.
    static constexpr std::string_view kNames[] = {"Expression", "Result Variable"};
    static constexpr std::size_t kExpression = number(kNames, "Expression"),
                                 kResultVariable = number(kNames, "Result Variable");
};
struct ReplaceString {
    static constexpr std::string_view kCommand = "Replace String";
    // Variable is 1, Find 2 and Replacement 3; the two flags close the list, Ignore Case at 4 and
    // Replace All at 5.
    static constexpr std::string_view kNames[] = {"Variable", "Find", "Replacement", "Ignore Case", "Replace All"};
    static constexpr std::size_t kVariable = number(kNames, "Variable"), kFind = number(kNames, "Find"),
                                 kReplacement = number(kNames, "Replacement"), kIgnoreCase = number(kNames, "Ignore Case"),
                                 kReplaceAll = number(kNames, "Replace All");
};
struct ParseString {
    static constexpr std::string_view kCommand = "Parse String";
    // Seven names: the source 1 and pattern 2, the two output parts at 3 and 4, Mode 5, Trim 6 and
    // Ignore Case last at 7.
    static constexpr std::string_view kNames[] = {"Source", "Pattern", "First Part", "Second Part", "Mode", "Trim",
                                                  "Ignore Case"};
    static constexpr std::size_t kSource = number(kNames, "Source"), kPattern = number(kNames, "Pattern"),
                                 kFirstPart = number(kNames, "First Part"), kSecondPart = number(kNames, "Second Part"),
                                 kMode = number(kNames, "Mode"), kTrim = number(kNames, "Trim"),
                                 kIgnoreCase = number(kNames, "Ignore Case");
};
// Convert Path, Convert Case and Extract Path share one shape: the variable at 1 and a single
// option at 2.
struct ConvertPath {
    static constexpr std::string_view kCommand = "Convert Path";
    static constexpr std::string_view kNames[] = {"Variable", "Short Form"};
    static constexpr std::size_t kVariable = number(kNames, "Variable"), kShortForm = number(kNames, "Short Form");
};
struct ConvertCase {
    static constexpr std::string_view kCommand = "Convert Case";
    // Upper Case is 2, as the short-form flag is in Convert Path.
    static constexpr std::string_view kNames[] = {"Variable", "Upper Case"};
    static constexpr std::size_t kVariable = number(kNames, "Variable"), kUpperCase = number(kNames, "Upper Case");
};
struct ExtractPath {
    static constexpr std::string_view kCommand = "Extract Path";
    // Part is 2; the name differs from the two commands above but the numbers match.
    static constexpr std::string_view kNames[] = {"Variable", "Part"};
    static constexpr std::size_t kVariable = number(kNames, "Variable"), kPart = number(kNames, "Part");
};
struct Mathematics {
    static constexpr std::string_view kCommand = "Mathematics";
    // Both operands come before the operation, A at 1 and B at 2; the operation is 3 and the
    // result variable 4.
    static constexpr std::string_view kNames[] = {"Operand A", "Operand B", "Operation", "Result Variable"};
    static constexpr std::size_t kOperandA = number(kNames, "Operand A"), kOperandB = number(kNames, "Operand B"),
                                 kOperation = number(kNames, "Operation"),
                                 kResultVariable = number(kNames, "Result Variable");
};

// --- components ---

struct DefineComponent {
    static constexpr std::string_view kCommand = "Define Component";
    // Component 1, Selected 2, Description 3; Set Component State below also puts Selected at 2.
    static constexpr std::string_view kNames[] = {"Component", "Selected", "Description"};
    static constexpr std::size_t kComponent = number(kNames, "Component"), kSelected = number(kNames, "Selected"),
                                 kDescription = number(kNames, "Description");
};
struct DeleteComponent {
    static constexpr std::string_view kCommand = "Delete Component";
    static constexpr std::string_view kNames[] = {"Component"};
    // One parameter, the component, at 1.
    static constexpr std::size_t kComponent = number(kNames, "Component");
};
struct SystemTray {
    static constexpr std::string_view kCommand = "System Tray";
    // Four flags, one per action, numbered 1 to 4 in this order; Remove Icon is 4.
    static constexpr std::string_view kNames[] = {"Hide to Tray", "Show Icon", "Restore Window", "Remove Icon"};
    static constexpr std::size_t kHideToTray = number(kNames, "Hide to Tray"), kShowIcon = number(kNames, "Show Icon"),
                                 kRestoreWindow = number(kNames, "Restore Window"), kRemoveIcon = number(kNames, "Remove Icon");
};
// The commands that name a component and then read or set one value of it.
struct GetComponentState {
    static constexpr std::string_view kCommand = "Get Component State";
    // The component at 1 and the result at 2, the same numbers as Get Component Space below,
    // though the two lists are separate.
    static constexpr std::string_view kNames[] = {"Component", "Result Variable"};
    static constexpr std::size_t kComponent = number(kNames, "Component"), kResultVariable = number(kNames, "Result Variable");
};
struct GetComponentSpace {
    static constexpr std::string_view kCommand = "Get Component Space";
    static constexpr std::string_view kNames[] = {"Component", "Result Variable"};
    static constexpr std::size_t kComponent = number(kNames, "Component"), kResultVariable = number(kNames, "Result Variable");
};
struct SetComponentState {
    static constexpr std::string_view kCommand = "Set Component State";
    // The setters all keep the component at 1 and put the value they set at 2: Selected here, then
    // Size, Changeable and Visible in the three below.
    static constexpr std::string_view kNames[] = {"Component", "Selected"};
    static constexpr std::size_t kComponent = number(kNames, "Component"), kSelected = number(kNames, "Selected");
};
struct SetComponentSpace {
    static constexpr std::string_view kCommand = "Set Component Space";
    static constexpr std::string_view kNames[] = {"Component", "Size"};
    static constexpr std::size_t kComponent = number(kNames, "Component"), kSize = number(kNames, "Size");
};
struct SetComponentChoice {
    static constexpr std::string_view kCommand = "Set Component Choice";
    static constexpr std::string_view kNames[] = {"Component", "Changeable"};
    static constexpr std::size_t kComponent = number(kNames, "Component"), kChangeable = number(kNames, "Changeable");
};
struct SetComponentVisibility {
    static constexpr std::string_view kCommand = "Set Component Visibility";
    static constexpr std::string_view kNames[] = {"Component", "Visible"};
    static constexpr std::size_t kComponent = number(kNames, "Component"), kVisible = number(kNames, "Visible");
};
struct SaveFeatureSelections {
    static constexpr std::string_view kCommand = "Save Feature Selections";
    // The file is the only parameter, at 1.
    static constexpr std::string_view kNames[] = {"File"};
    static constexpr std::size_t kFile = number(kNames, "File");
};
struct LoadFeatureSelections {
    static constexpr std::string_view kCommand = "Load Feature Selections";
    // The same single name as Save Feature Selections, in a separate list, so its number is also
    // 1.
    static constexpr std::string_view kNames[] = {"File"};
    static constexpr std::size_t kFile = number(kNames, "File");
};

// --- ending the script ---

struct TerminateWithExitCode {
    static constexpr std::string_view kCommand = "Terminate with Exit Code";
    // The exit code is the only parameter, at 1.
    static constexpr std::string_view kNames[] = {"Exit Code"};
    static constexpr std::size_t kExitCode = number(kNames, "Exit Code");
};

// --- Windows Installer ---

struct ApplyChanges {
    static constexpr std::string_view kCommand = "Apply Changes";
    // The progress dialog is 1 and the result variable 2; the Install and Uninstall flags follow
    // at 3 and 4.
    static constexpr std::string_view kNames[] = {"Progress Dialog", "Result Variable", "Install", "Uninstall"};
    static constexpr std::size_t kProgressDialog = number(kNames, "Progress Dialog"),
                                 kResultVariable = number(kNames, "Result Variable"), kInstall = number(kNames, "Install"),
                                 kUninstall = number(kNames, "Uninstall");
};
struct ApplyPatch {
    static constexpr std::string_view kCommand = "Apply Patch";
    // A single parameter, the result variable, at 1.
    static constexpr std::string_view kNames[] = {"Result Variable"};
    static constexpr std::size_t kResultVariable = number(kNames, "Result Variable");
};
// Parameters after the destination are options of the authoring side, kept positional.
struct InstallFiles {
    static constexpr std::string_view kCommand = "Install Files";
    // Only the first three positions have names, so number reaches no parameter past Destination
    // at 3; asking for any other name fails to compile.
    static constexpr std::string_view kNames[] = {"Source", "Component", "Destination"};
    static constexpr std::size_t kSource = number(kNames, "Source"), kComponent = number(kNames, "Component"),
                                 kDestination = number(kNames, "Destination");
};
struct IsMsiSetupInstalled {
    static constexpr std::string_view kCommand = "Is MSI Setup Installed";
    // The product code at 1, the result variable at 2.
    static constexpr std::string_view kNames[] = {"Product Code", "Result Variable"};
    static constexpr std::size_t kProductCode = number(kNames, "Product Code"),
                                 kResultVariable = number(kNames, "Result Variable");
};
// One flag per platform mode; the last one set to "TRUE" wins.
struct Set64BitMode {
    static constexpr std::string_view kCommand = "Set 64 Bit Mode";
    // Worked: Win32 is 1, IA64 2 and x64 3, each looked up in this list.
    static constexpr std::string_view kNames[] = {"Win32", "IA64", "x64"};
    static constexpr std::size_t kWin32 = number(kNames, "Win32"), kIa64 = number(kNames, "IA64"),
                                 kX64 = number(kNames, "x64");
};

// --- system changes carried out by the package ---

struct WriteRegistry {
    static constexpr std::string_view kCommand = "Write Registry";
    // Root 1, Type 2, Key 3, Value Name 4, Value 5; the key is 2 in Delete Registry, which has no
    // Type, and Root is 2 in Read Registry, which puts its result first.
    static constexpr std::string_view kNames[] = {"Root", "Type", "Key", "Value Name", "Value"};
    static constexpr std::size_t kRoot = number(kNames, "Root"), kType = number(kNames, "Type"), kKey = number(kNames, "Key"),
                                 kValueName = number(kNames, "Value Name"), kValue = number(kNames, "Value");
};
struct CreateFolder {
    static constexpr std::string_view kCommand = "Create Folder";
    // One parameter, the folder, at 1.
    static constexpr std::string_view kNames[] = {"Folder"};
    static constexpr std::size_t kFolder = number(kNames, "Folder");
};
struct CreateShortcut {
    static constexpr std::string_view kCommand = "Create Shortcut";
    // Six names: Target 1, Name 2, Folder 3, Description 4, Arguments 5, Working Folder 6.
    static constexpr std::string_view kNames[] = {"Target", "Name", "Folder", "Description", "Arguments", "Working Folder"};
    static constexpr std::size_t kTarget = number(kNames, "Target"), kName = number(kNames, "Name"),
                                 kFolder = number(kNames, "Folder"), kDescription = number(kNames, "Description"),
                                 kArguments = number(kNames, "Arguments"), kWorkingFolder = number(kNames, "Working Folder");
};
// Handled exactly as Create Shortcut.
struct AdvertisedShortcut : CreateShortcut {
    // Only the command name is redeclared; kNames and all six numbers come from Create Shortcut.
    static constexpr std::string_view kCommand = "Advertised Shortcut";
};
// The file types: parameter 1 is the ProgId and parameter 3 its description, both localizable;
// the package gives the others their meaning, so the project names none of them (positional).
struct CreateFileType {
    static constexpr std::string_view kCommand = "Create File Type";
    // These two numbers are written by hand rather than through number, so no name list checks
    // them against the parameters.
    static constexpr std::size_t kProgId = 1, kDescription = 3;
    // The five positions include kProgId at 1 and kDescription at 3.
    static constexpr std::size_t kExportedCount = 5;   // parameters 1-5 become _1-_5
};
struct AdvertisedFileType {
    static constexpr std::string_view kCommand = "Advertised File Type";
    // The same two hand-written numbers as Create File Type, declared separately and without an
    // exported count.
    static constexpr std::size_t kProgId = 1, kDescription = 3;
};
struct CopyMoveLocalFiles {
    static constexpr std::string_view kCommand = "Copy/Move Local Files";
    // Source Folder 1, Files 2, Destination Folder 3, and the Move flag 4.
    static constexpr std::string_view kNames[] = {"Source Folder", "Files", "Destination Folder", "Move"};
    static constexpr std::size_t kSourceFolder = number(kNames, "Source Folder"), kFiles = number(kNames, "Files"),
                                 kDestinationFolder = number(kNames, "Destination Folder"), kMove = number(kNames, "Move");
};
struct DeleteFiles {
    static constexpr std::string_view kCommand = "Delete Files";
    // The folder and the file names come first; the two flags are On Install at 3 and On Remove at
    // 4.
    static constexpr std::string_view kNames[] = {"Folder", "Files", "On Install", "On Remove"};
    static constexpr std::size_t kFolder = number(kNames, "Folder"), kFiles = number(kNames, "Files"),
                                 kOnInstall = number(kNames, "On Install"), kOnRemove = number(kNames, "On Remove");
};
struct EditIniFile {
    static constexpr std::string_view kCommand = "Edit INI File";
    // Folder and File Name are separate parameters, 1 and 2; Mode is 3, then Section, Key and
    // Value at 4, 5 and 6.
    static constexpr std::string_view kNames[] = {"Folder", "File Name", "Mode", "Section", "Key", "Value"};
    static constexpr std::size_t kFolder = number(kNames, "Folder"), kFileName = number(kNames, "File Name"),
                                 kMode = number(kNames, "Mode"), kSection = number(kNames, "Section"),
                                 kKey = number(kNames, "Key"), kValue = number(kNames, "Value");
};
struct SetEnvironment {
    static constexpr std::string_view kCommand = "Set Environment";
    // Name 1, Value 2, Scope 3; Get Environment below has the name at 1 as well.
    static constexpr std::string_view kNames[] = {"Name", "Value", "Scope"};
    static constexpr std::size_t kName = number(kNames, "Name"), kValue = number(kNames, "Value"),
                                 kScope = number(kNames, "Scope");
};

// --- immediate system changes ---

struct DeleteRegistry {
    static constexpr std::string_view kCommand = "Delete Registry";
    // Key is 2 here because there is no Type; Value Name is 3 and the Whole Key flag 4.
    static constexpr std::string_view kNames[] = {"Root", "Key", "Value Name", "Whole Key"};
    static constexpr std::size_t kRoot = number(kNames, "Root"), kKey = number(kNames, "Key"),
                                 kValueName = number(kNames, "Value Name"), kWholeKey = number(kNames, "Whole Key");
};
struct DeleteFilesRecursive {
    static constexpr std::string_view kCommand = "Delete Files Recursive";
    // The mask is the only parameter, at 1.
    static constexpr std::string_view kNames[] = {"Mask"};
    static constexpr std::size_t kMask = number(kNames, "Mask");
};
struct WriteToTextFile {
    static constexpr std::string_view kCommand = "Write to Text File";
    // The file 1, the line to write 2, the First flag 3.
    static constexpr std::string_view kNames[] = {"File", "Line", "First"};
    static constexpr std::size_t kFile = number(kNames, "File"), kLine = number(kNames, "Line"),
                                 kFirst = number(kNames, "First");
};
struct RegisterLibrary {
    static constexpr std::string_view kCommand = "Register Library";
    // The result variable is last here, at 3, after the library and the Register flag.
    static constexpr std::string_view kNames[] = {"Library", "Register", "Result Variable"};
    static constexpr std::size_t kLibrary = number(kNames, "Library"), kRegister = number(kNames, "Register"),
                                 kResultVariable = number(kNames, "Result Variable");
};

// --- system queries ---

struct CheckProcess {
    static constexpr std::string_view kCommand = "Check Process";
    // Program at 1, result at 2.
    static constexpr std::string_view kNames[] = {"Program", "Result Variable"};
    static constexpr std::size_t kProgram = number(kNames, "Program"), kResultVariable = number(kNames, "Result Variable");
};
struct CheckService {
    static constexpr std::string_view kCommand = "Check Service";
    // Machine sits between the service and the result, so the result is 3.
    static constexpr std::string_view kNames[] = {"Service", "Machine", "Result Variable"};
    static constexpr std::size_t kService = number(kNames, "Service"), kMachine = number(kNames, "Machine"),
                                 kResultVariable = number(kNames, "Result Variable");
};
struct GetEnvironment {
    static constexpr std::string_view kCommand = "Get Environment";
    // Name at 1, result at 2.
    static constexpr std::string_view kNames[] = {"Name", "Result Variable"};
    static constexpr std::size_t kName = number(kNames, "Name"), kResultVariable = number(kNames, "Result Variable");
};
struct GetFileVersion {
    static constexpr std::string_view kCommand = "Get File Version";
    // File at 1, result at 2.
    static constexpr std::string_view kNames[] = {"File", "Result Variable"};
    static constexpr std::size_t kFile = number(kNames, "File"), kResultVariable = number(kNames, "Result Variable");
};
struct GetTemporaryFile {
    static constexpr std::string_view kCommand = "Get Temporary File";
    // The result variable is the only parameter, at 1.
    static constexpr std::string_view kNames[] = {"Result Variable"};
    static constexpr std::size_t kResultVariable = number(kNames, "Result Variable");
};
struct DoesFileFolderExist {
    static constexpr std::string_view kCommand = "Does File/Folder Exist";
    // The result variable comes first here, at 1, with the path at 2 and the Is File flag at 3.
    static constexpr std::string_view kNames[] = {"Result Variable", "Path", "Is File"};
    static constexpr std::size_t kResultVariable = number(kNames, "Result Variable"), kPath = number(kNames, "Path"),
                                 kIsFile = number(kNames, "Is File");
};
struct CheckDiskSpace {
    static constexpr std::string_view kCommand = "Check Disk Space";
    // The same order as Does File/Folder Exist: result 1, path 2, Free Space 3.
    static constexpr std::string_view kNames[] = {"Result Variable", "Path", "Free Space"};
    static constexpr std::size_t kResultVariable = number(kNames, "Result Variable"), kPath = number(kNames, "Path"),
                                 kFreeSpace = number(kNames, "Free Space");
};
struct FindAllFiles {
    static constexpr std::string_view kCommand = "Find All Files";
    // Here the result is last, at 4, after the mask and the Recurse and Include Folders flags at 2
    // and 3.
    static constexpr std::string_view kNames[] = {"Mask", "Recurse", "Include Folders", "Result Variable"};
    static constexpr std::size_t kMask = number(kNames, "Mask"), kRecurse = number(kNames, "Recurse"),
                                 kIncludeFolders = number(kNames, "Include Folders"),
                                 kResultVariable = number(kNames, "Result Variable");
};
struct GetIniFileSettings {
    static constexpr std::string_view kCommand = "Get INI File Settings";
    // Result first at 1, then File 2, Section 3, Key 4; Edit INI File has Section at 4 and Key at
    // 5, so the two commands' numbers differ.
    static constexpr std::string_view kNames[] = {"Result Variable", "File", "Section", "Key"};
    static constexpr std::size_t kResultVariable = number(kNames, "Result Variable"), kFile = number(kNames, "File"),
                                 kSection = number(kNames, "Section"), kKey = number(kNames, "Key");
};
struct ReadRegistry {
    static constexpr std::string_view kCommand = "Read Registry";
    // Result 1, Root 2, Key 3, Value Name 4; Root is 2 here but 1 in Write Registry and Delete
    // Registry.
    static constexpr std::string_view kNames[] = {"Result Variable", "Root", "Key", "Value Name"};
    static constexpr std::size_t kResultVariable = number(kNames, "Result Variable"), kRoot = number(kNames, "Root"),
                                 kKey = number(kNames, "Key"), kValueName = number(kNames, "Value Name");
};
// Check Registry reads as Read Registry does and keeps the markers.
struct CheckRegistry : ReadRegistry {
    // Only the command name is redeclared; all four numbers are Read Registry's.
    static constexpr std::string_view kCommand = "Check Registry";
};
struct GetOsOrSpLevel {
    static constexpr std::string_view kCommand = "Get OS or SP Level";
    // Result 1, OS Name 2.
    static constexpr std::string_view kNames[] = {"Result Variable", "OS Name"};
    static constexpr std::size_t kResultVariable = number(kNames, "Result Variable"), kOsName = number(kNames, "OS Name");
};
struct GetSystemSettings {
    static constexpr std::string_view kCommand = "Get System Settings";
    // Result 1, Setting 2.
    static constexpr std::string_view kNames[] = {"Result Variable", "Setting"};
    static constexpr std::size_t kResultVariable = number(kNames, "Result Variable"), kSetting = number(kNames, "Setting");
};
struct CheckFileVersion {
    static constexpr std::string_view kCommand = "Check File Version";
    // Five names: result 1, File 2, Compare File 3, Second File 4, Version 5.
    static constexpr std::string_view kNames[] = {"Result Variable", "File", "Compare File", "Second File", "Version"};
    static constexpr std::size_t kResultVariable = number(kNames, "Result Variable"), kFile = number(kNames, "File"),
                                 kCompareFile = number(kNames, "Compare File"), kSecondFile = number(kNames, "Second File"),
                                 kVersion = number(kNames, "Version");
};
struct ReadFromTextFile {
    static constexpr std::string_view kCommand = "Read from Text File";
    // File 1, then Line Variable at 2 and End Variable at 3.
    static constexpr std::string_view kNames[] = {"File", "Line Variable", "End Variable"};
    static constexpr std::size_t kFile = number(kNames, "File"), kLineVariable = number(kNames, "Line Variable"),
                                 kEndVariable = number(kNames, "End Variable");
};
struct GetFolderLocation {
    static constexpr std::string_view kCommand = "Get Folder Location";
    // Result 1, Folder 2, All Users 3.
    static constexpr std::string_view kNames[] = {"Result Variable", "Folder", "All Users"};
    static constexpr std::size_t kResultVariable = number(kNames, "Result Variable"), kFolder = number(kNames, "Folder"),
                                 kAllUsers = number(kNames, "All Users");
};

// --- services ---
// The service a package starts, stops or deletes on install and on removal, and the service it
// installs; the flags and types are the package's, only the names and texts are exported.
struct ControlService {
    static constexpr std::string_view kCommand = "Control Service";
    // Nine names: the service 1 and its arguments 2, then start, stop and delete on install at 3
    // to 5, the same three on removal at 6 to 8, and Wait 9.
    static constexpr std::string_view kNames[] = {"Service Name",      "Arguments",       "Start on Install",
                                                  "Stop on Install",   "Delete on Install", "Start on Remove",
                                                  "Stop on Remove",    "Delete on Remove",  "Wait"};
    static constexpr std::size_t kServiceName = number(kNames, "Service Name"), kArguments = number(kNames, "Arguments"),
                                 kStartOnInstall = number(kNames, "Start on Install"),
                                 kStopOnInstall = number(kNames, "Stop on Install"),
                                 kDeleteOnInstall = number(kNames, "Delete on Install"),
                                 kStartOnRemove = number(kNames, "Start on Remove"),
                                 kStopOnRemove = number(kNames, "Stop on Remove"),
                                 kDeleteOnRemove = number(kNames, "Delete on Remove"), kWait = number(kNames, "Wait");
};
struct InstallService {
    static constexpr std::string_view kCommand = "Install Service";
    // Fifteen names: Executable 1 and Service Name 2, Display Name 4, Description 5, Account 13,
    // Password 14 and Arguments last at 15.
    static constexpr std::string_view kNames[] = {
        "Executable",   "Service Name",     "Start Type",   "Display Name", "Description",
        "Reboot Message", "Service Type",   "Error Control", "Load Order Group", "Dependencies",
        "Interactive",  "Vital",            "Account",      "Password",     "Arguments"};
    static constexpr std::size_t kExecutable = number(kNames, "Executable"), kServiceName = number(kNames, "Service Name"),
                                 kStartType = number(kNames, "Start Type"), kDisplayName = number(kNames, "Display Name"),
                                 kDescription = number(kNames, "Description"),
                                 kRebootMessage = number(kNames, "Reboot Message"),
                                 kServiceType = number(kNames, "Service Type"),
                                 kErrorControl = number(kNames, "Error Control"),
                                 kLoadOrderGroup = number(kNames, "Load Order Group"),
                                 kDependencies = number(kNames, "Dependencies"),
                                 kInteractive = number(kNames, "Interactive"), kVital = number(kNames, "Vital"),
                                 kAccount = number(kNames, "Account"), kPassword = number(kNames, "Password"),
                                 kArguments = number(kNames, "Arguments");
};

// --- scheduled tasks ---
struct ScheduleTask {
    static constexpr std::string_view kCommand = "Schedule Task";
    // Fourteen names: Task Name 1, Computer 2, Start Time 7, Program 10, Working Folder 11,
    // Parameters 12, Account 13 and Password 14.
    static constexpr std::string_view kNames[] = {
        "Task Name", "Computer",    "At System Start", "At Log-On",  "Schedule", "Day",      "Start Time",
        "Only When Connected", "Interactive", "Program", "Working Folder", "Parameters", "Account", "Password"};
    static constexpr std::size_t kTaskName = number(kNames, "Task Name"), kComputer = number(kNames, "Computer"),
                                 kAtSystemStart = number(kNames, "At System Start"), kAtLogon = number(kNames, "At Log-On"),
                                 kSchedule = number(kNames, "Schedule"), kDay = number(kNames, "Day"),
                                 kStartTime = number(kNames, "Start Time"),
                                 kOnlyWhenConnected = number(kNames, "Only When Connected"),
                                 kInteractive = number(kNames, "Interactive"), kProgram = number(kNames, "Program"),
                                 kWorkingFolder = number(kNames, "Working Folder"),
                                 kParameters = number(kNames, "Parameters"), kAccount = number(kNames, "Account"),
                                 kPassword = number(kNames, "Password");
};
struct DeleteScheduledTask {
    static constexpr std::string_view kCommand = "Delete Scheduled Task";
    // Task Name 1 and Computer 2, the same first two numbers as Schedule Task.
    static constexpr std::string_view kNames[] = {"Task Name", "Computer"};
    static constexpr std::size_t kTaskName = number(kNames, "Task Name"), kComputer = number(kNames, "Computer");
};

// --- programs and messages ---

struct RunProgram {
    static constexpr std::string_view kCommand = "Run Program";
    // Program 1, Hidden 2, Parameters 3, Wait 4 and the result 5.
    static constexpr std::string_view kNames[] = {"Program", "Hidden", "Parameters", "Wait", "Result Variable"};
    static constexpr std::size_t kProgram = number(kNames, "Program"), kHidden = number(kNames, "Hidden"),
                                 kParameters = number(kNames, "Parameters"), kWait = number(kNames, "Wait"),
                                 kResultVariable = number(kNames, "Result Variable");
};
struct RunProgramAs {
    static constexpr std::string_view kCommand = "Run Program As";
    // Ten names in a different order from Run Program: Parameters 3, Result Variable 8, Wait 9 and
    // Environment last at 10.
    static constexpr std::string_view kNames[] = {"Program", "Working Folder", "Parameters", "Show Mode", "User",
                                                  "Password", "Domain", "Result Variable", "Wait", "Environment"};
    static constexpr std::size_t kProgram = number(kNames, "Program"), kWorkingFolder = number(kNames, "Working Folder"),
                                 kParameters = number(kNames, "Parameters"), kShowMode = number(kNames, "Show Mode"),
                                 kUser = number(kNames, "User"), kPassword = number(kNames, "Password"),
                                 kDomain = number(kNames, "Domain"), kResultVariable = number(kNames, "Result Variable"),
                                 kWait = number(kNames, "Wait"), kEnvironment = number(kNames, "Environment");
};
struct TerminateProgram {
    static constexpr std::string_view kCommand = "Terminate Program";
    // Window title 1, window class 2.
    static constexpr std::string_view kNames[] = {"Window Title", "Window Class"};
    static constexpr std::size_t kWindowTitle = number(kNames, "Window Title"),
                                 kWindowClass = number(kNames, "Window Class");
};
struct MessageBox {
    static constexpr std::string_view kCommand = "MessageBox";
    // Title 1, Message 2, Icon 3, Buttons 4, result 5.
    static constexpr std::string_view kNames[] = {"Title", "Message", "Icon", "Buttons", "Result Variable"};
    static constexpr std::size_t kTitle = number(kNames, "Title"), kMessage = number(kNames, "Message"),
                                 kIcon = number(kNames, "Icon"), kButtons = number(kNames, "Buttons"),
                                 kResultVariable = number(kNames, "Result Variable");
};

struct MessageBalloon {
    static constexpr std::string_view kCommand = "MessageBalloon";
    // The first three numbers match MessageBox's; Timeout takes 4 where MessageBox has Buttons.
    static constexpr std::string_view kNames[] = {"Title", "Message", "Icon", "Timeout"};
    static constexpr std::size_t kTitle = number(kNames, "Title"), kMessage = number(kNames, "Message"),
                                 kIcon = number(kNames, "Icon"), kTimeout = number(kNames, "Timeout");
};

// --- server side: shares, access control, .NET, IIS ---

struct CreateShare {
    static constexpr std::string_view kCommand = "Create Share";
    // Folder 1, Share Name 2, Remark 3.
    static constexpr std::string_view kNames[] = {"Folder", "Share Name", "Remark"};
    static constexpr std::size_t kFolder = number(kNames, "Folder"),
                                 kShareName = number(kNames, "Share Name"),
                                 kRemark = number(kNames, "Remark");
};

struct SetAccessControl {
    static constexpr std::string_view kCommand = "Set Access Control";
    // Sixteen names: the object 1, four account choices at 2 to 5, Account Name 6, three grant
    // options at 7 to 9, two resets at 10 and 11, and five object kinds at 12 to 16 with Printer
    // last.
    static constexpr std::string_view kNames[] = {
        "Object",         "Everyone",      "Current User",   "Authenticated Users", "Named Account", "Account Name",
        "Grant Read",     "Grant Full",    "Grant",          "Reset to Empty",      "Reset to None", "File or Folder",
        "Share",          "Registry Key",  "Service",        "Printer"};
    static constexpr std::size_t kObject = number(kNames, "Object"),
                                 kEveryone = number(kNames, "Everyone"),
                                 kCurrentUser = number(kNames, "Current User"),
                                 kAuthenticatedUsers = number(kNames, "Authenticated Users"),
                                 kNamedAccount = number(kNames, "Named Account"),
                                 kAccountName = number(kNames, "Account Name"),
                                 kGrantRead = number(kNames, "Grant Read"),
                                 kGrantFull = number(kNames, "Grant Full"),
                                 kGrant = number(kNames, "Grant"),
                                 kResetToEmpty = number(kNames, "Reset to Empty"),
                                 kResetToNone = number(kNames, "Reset to None"),
                                 kFileOrFolder = number(kNames, "File or Folder"),
                                 kShare = number(kNames, "Share"),
                                 kRegistryKey = number(kNames, "Registry Key"),
                                 kService = number(kNames, "Service"),
                                 kPrinter = number(kNames, "Printer");
};

struct DeleteShare {
    static constexpr std::string_view kCommand = "Delete Share";
    // The share is the only parameter, at 1.
    static constexpr std::string_view kNames[] = {"Share"};
    static constexpr std::size_t kShare = number(kNames, "Share");
};

struct GenerateNativeImages {
    static constexpr std::string_view kCommand = "Generate Native Images";
    // One parameter, the assembly, at 1.
    static constexpr std::string_view kNames[] = {"Assembly"};
    static constexpr std::size_t kAssembly = number(kNames, "Assembly");
};

struct RunDotNetInstallerClass {
    static constexpr std::string_view kCommand = "Run .NET Installer Class";
    // Assembly 1 and the Install flag 2.
    static constexpr std::string_view kNames[] = {"Assembly", "Install"};
    static constexpr std::size_t kAssembly = number(kNames, "Assembly"),
                                 kInstall = number(kNames, "Install");
};

struct RegisterAssembly {
    static constexpr std::string_view kCommand = "Register Assembly";
    // The assembly alone, at 1, as in Generate Native Images.
    static constexpr std::string_view kNames[] = {"Assembly"};
    static constexpr std::size_t kAssembly = number(kNames, "Assembly");
};

struct GetIisSiteList {
    static constexpr std::string_view kCommand = "Get IIS Site List";
    // The result variable alone, at 1.
    static constexpr std::string_view kNames[] = {"Result Variable"};
    static constexpr std::size_t kResultVariable = number(kNames, "Result Variable");
};

struct GetIisSiteIndex {
    static constexpr std::string_view kCommand = "Get IIS Site Index";
    // Site Description 1, result 2.
    static constexpr std::string_view kNames[] = {"Site Description", "Result Variable"};
    static constexpr std::size_t kSiteDescription = number(kNames, "Site Description"),
                                 kResultVariable = number(kNames, "Result Variable");
};

struct GetIisProperty {
    static constexpr std::string_view kCommand = "Get IIS Property";
    // Unlike Display Dialog's, this Reserved name has a constant, kReserved 2; Site Number is 3
    // and the result is last at 6.
    static constexpr std::string_view kNames[] = {"Site Level", "Reserved", "Site Number", "Virtual Folder", "Property",
                                                  "Result Variable"};
    static constexpr std::size_t kSiteLevel = number(kNames, "Site Level"),
                                 kReserved = number(kNames, "Reserved"),
                                 kSiteNumber = number(kNames, "Site Number"),
                                 kVirtualFolder = number(kNames, "Virtual Folder"),
                                 kProperty = number(kNames, "Property"),
                                 kResultVariable = number(kNames, "Result Variable");
};

struct SetIisProperty {
    static constexpr std::string_view kCommand = "Set IIS Property";
    // The first five numbers match Get IIS Property's; Value takes 6 where the getter has its
    // result variable.
    static constexpr std::string_view kNames[] = {"Site Level", "Reserved", "Site Number", "Virtual Folder", "Property",
                                                  "Value"};
    static constexpr std::size_t kSiteLevel = number(kNames, "Site Level"),
                                 kReserved = number(kNames, "Reserved"),
                                 kSiteNumber = number(kNames, "Site Number"),
                                 kVirtualFolder = number(kNames, "Virtual Folder"),
                                 kProperty = number(kNames, "Property"),
                                 kValue = number(kNames, "Value");
};

struct CreateIisSite {
    static constexpr std::string_view kCommand = "Create IIS Site";
    // Fifteen names: Description 1, Site Number 2, Port 5, Secure Port 6, Maximum Connections 14
    // and Server Size last at 15.
    static constexpr std::string_view kNames[] = {
        "Description", "Site Number", "IP Address", "Host Header",          "Port",      "Secure Port",
        "Connection Timeout", "Keep Alive", "Logging", "ASP", "Executables", "Unlimited Connections", "IIS7 Flag",
        "Maximum Connections", "Server Size"};
    static constexpr std::size_t kDescription = number(kNames, "Description"),
                                 kSiteNumber = number(kNames, "Site Number"),
                                 kIpAddress = number(kNames, "IP Address"),
                                 kHostHeader = number(kNames, "Host Header"),
                                 kPort = number(kNames, "Port"),
                                 kSecurePort = number(kNames, "Secure Port"),
                                 kConnectionTimeout = number(kNames, "Connection Timeout"),
                                 kKeepAlive = number(kNames, "Keep Alive"),
                                 kLogging = number(kNames, "Logging"),
                                 kAsp = number(kNames, "ASP"),
                                 kExecutables = number(kNames, "Executables"),
                                 kUnlimitedConnections = number(kNames, "Unlimited Connections"),
                                 kIis7Flag = number(kNames, "IIS7 Flag"),
                                 kMaximumConnections = number(kNames, "Maximum Connections"),
                                 kServerSize = number(kNames, "Server Size");
};

struct CreateVirtualFolder {
    static constexpr std::string_view kCommand = "Create Virtual Folder";
    // Eighteen names; Site Number is last here, 18, while Delete Virtual Folder puts it first.
    static constexpr std::string_view kNames[] = {
        "Folder Name",      "Physical Path",     "Source Access",     "Read",           "Write",
        "Directory Browsing", "Log Visits",      "Index Content",     "Application Protection",
        "Execute Permission", "Default Document", "Default Documents", "Footer",        "Anonymous Access",
        "Windows Authentication", "Basic Authentication", "MIME Types", "Site Number"};
    static constexpr std::size_t kFolderName = number(kNames, "Folder Name"),
                                 kPhysicalPath = number(kNames, "Physical Path"),
                                 kSourceAccess = number(kNames, "Source Access"),
                                 kRead = number(kNames, "Read"),
                                 kWrite = number(kNames, "Write"),
                                 kDirectoryBrowsing = number(kNames, "Directory Browsing"),
                                 kLogVisits = number(kNames, "Log Visits"),
                                 kIndexContent = number(kNames, "Index Content"),
                                 kApplicationProtection = number(kNames, "Application Protection"),
                                 kExecutePermission = number(kNames, "Execute Permission"),
                                 kDefaultDocument = number(kNames, "Default Document"),
                                 kDefaultDocuments = number(kNames, "Default Documents"),
                                 kFooter = number(kNames, "Footer"),
                                 kAnonymousAccess = number(kNames, "Anonymous Access"),
                                 kWindowsAuthentication = number(kNames, "Windows Authentication"),
                                 kBasicAuthentication = number(kNames, "Basic Authentication"),
                                 kMimeTypes = number(kNames, "MIME Types"),
                                 kSiteNumber = number(kNames, "Site Number");
};

struct DeleteIisSite {
    static constexpr std::string_view kCommand = "Delete IIS Site";
    // Site Number alone, at 1.
    static constexpr std::string_view kNames[] = {"Site Number"};
    static constexpr std::size_t kSiteNumber = number(kNames, "Site Number");
};

struct DeleteVirtualFolder {
    static constexpr std::string_view kCommand = "Delete Virtual Folder";
    // Site Number 1, Folder Name 2.
    static constexpr std::string_view kNames[] = {"Site Number", "Folder Name"};
    static constexpr std::size_t kSiteNumber = number(kNames, "Site Number"),
                                 kFolderName = number(kNames, "Folder Name");
};

struct ControlIisSite {
    static constexpr std::string_view kCommand = "Control IIS Site";
    // Site Number 1, Action 2.
    static constexpr std::string_view kNames[] = {"Site Number", "Action"};
    static constexpr std::size_t kSiteNumber = number(kNames, "Site Number"),
                                 kAction = number(kNames, "Action");
};

struct IisAnonymousUser {
    static constexpr std::string_view kCommand = "IIS Anonymous User";
    // The result variable alone, at 1.
    static constexpr std::string_view kNames[] = {"Result Variable"};
    static constexpr std::size_t kResultVariable = number(kNames, "Result Variable");
};

} // namespace velmora::params
