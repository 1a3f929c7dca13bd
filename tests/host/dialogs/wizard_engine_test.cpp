// The wizard over a fake screen: what ShowDialog answers for each click action, the cancel
// question, where pages are placed, the order of showing and hiding, non-modal pages and
// Hide Dialog, silent runs, folder browsing and the refused close.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <thread>

#include "cache_fakes.h"
#include "dialogs/page_rules.h"
#include "dialogs/wizard_engine.h"
#include "form_fixtures.h"
#include "state/worker_channel.h"

namespace velmora::dialogs {
namespace {

using test::boolean;
using test::num;
using test::object;
using test::str;

// A page's window on the fake screen. It starts at the origin with the form's ClientWidth and
// ClientHeight, and it logs every present, hide and buffering call with the form's file name, so
// tests can check the order of the calls.
class FakeSurface : public PageSurface {
public:
    FakeSurface(Form& form, std::vector<std::string>& log, std::intptr_t handle)
        : bounds_{0, 0, static_cast<int>(form.self().integer("ClientWidth")),
                  static_cast<int>(form.self().integer("ClientHeight"))},
          form_(form), log_(log), handle_(handle) {}

    // The handle is the one FakeScreen chose when it created the surface: 1000 for the first page,
    // 1001 for the next, and so on.
    std::intptr_t Handle() const override { return handle_; }
    ScreenRect Bounds() const override { return bounds_; }
    void MoveTo(int left, int top) override {
        bounds_.left = left;
        bounds_.top = top;
    }
    bool Visible() const override { return visible_; }
    void Present() override {
        log_.push_back("present " + form_.fileName());
        visible_ = true;
    }
    void Hide() override {
        log_.push_back("hide " + form_.fileName());
        visible_ = false;
    }
    void SetDoubleBuffered(bool on) override { log_.push_back((on ? "buffered " : "unbuffered ") + form_.fileName()); }

    // bounds_ and visible_ are public so FakeScreen::HideWindow and the tests can read them
    // without going through the engine.
    ScreenRect bounds_;
    bool visible_ = false;

private:
    Form& form_;
    std::vector<std::string>& log_;
    std::intptr_t handle_;
};

// A screen whose user follows a script: each wait for an event runs the next step.
class FakeScreen : public PageScreen {
public:
    // The PageEvents of the most recent surface is kept, so click, TimerTick and CloseQuery reach
    // the engine through it. The map is keyed by form, so a test finds a page's window with
    // surfaces[&form]. Creating a second surface for the same form replaces the entry without
    // changing the map's size.
    std::unique_ptr<PageSurface> CreateSurface(Form& form, PageEvents& pageEvents) override {
        events = &pageEvents;
        auto surface = std::make_unique<FakeSurface>(form, log, 1000 + static_cast<std::intptr_t>(surfaces.size()));
        surfaces[&form] = surface.get();
        return surface;
    }
    // The work area is used for centring. A 400 by 300 page lands at left (1000-400)/2 = 300 and
    // top (800-300)/2 = 250.
    ScreenRect WorkArea() const override { return {0, 0, 1000, 800}; }
    // Each time the page waits for input, the next scripted step runs. When no step is left it
    // throws, so a page that waits longer than the script fails the test instead of hanging.
    void HandleOneEvent() override {
        if (steps.empty()) throw std::runtime_error("the page waits for a user who has nothing left to do");
        auto step = std::move(steps.front());
        steps.pop_front();
        step();
    }
    void ProcessPendingEvents() override {}
    // Records "caption: text" and runs whileAsking while the question counts as open. It then
    // takes the next queued answer, so a test must queue one answer for each question it expects.
    bool AskYesNo(PageSurface&, const std::string& text, const std::string& caption) override {
        questions.push_back(caption + ": " + text);
        if (whileAsking) whileAsking();
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void ShowError(PageSurface&, const std::string& text, const std::string& caption) override {
        errors.push_back(caption + ": " + text);
    }
    // Each browse takes the next queued result. The tests queue nullopt for an abandoned dialog
    // and an empty string for a dialog closed without a folder.
    std::optional<std::string> BrowseForFolder(PageSurface&) override {
        auto folder = folders.front();
        folders.pop_front();
        return folder;
    }
    // Hides only a visible surface whose handle matches. A zero handle hides nothing.
    void HideWindow(std::intptr_t window) override {
        for (auto& [form, surface] : surfaces)
            if (window && surface->Handle() == window && surface->visible_) surface->Hide();
    }
    // Bringing a window back is only recorded; it does not make the surface visible.
    void BringBack(std::intptr_t window) override { broughtBack.push_back(window); }
    void LockWindowUpdates(std::intptr_t, bool) override {}
    std::string WorkingFolder() const override { return folder; }
    void SetWorkingFolder(const std::string& to) override { folder = to; }
    // The hint and the click callback are kept while the icon is shown. HideTrayIcon clears both,
    // so an empty trayHint means the icon is gone.
    void ShowTrayIcon(const std::string& hint, std::function<void()> clicked) override {
        trayHint = hint;
        trayClicked = std::move(clicked);
    }
    void HideTrayIcon() override {
        trayHint.reset();
        trayClicked = nullptr;
    }
    void ShowTrayBalloon(const Balloon& shown) override { balloon = shown; }

    // The user clicks a control of the page on screen.
    void click(Form& form, const std::string& name) { events->ClickAction(*form.find(name)); }

    PageEvents* events = nullptr;
    std::map<const Form*, FakeSurface*> surfaces;
    std::deque<std::function<void()>> steps;
    std::deque<bool> answers;
    std::deque<std::optional<std::string>> folders;
    std::vector<std::string> questions;
    std::function<void()> whileAsking;   // runs while a question is on screen
    std::vector<std::string> errors;
    std::vector<std::intptr_t> broughtBack;
    std::optional<std::string> trayHint;   // the icon's hint while it is shown
    std::function<void()> trayClicked;
    std::optional<Balloon> balloon;
    std::vector<std::string> log;
    std::string folder = R"(C:\Users\Setup)";
};

// In these tests the Tag chooses what a click does: 1 Next, 2 Back, 3 Cancel, 4 browse for the
// target, 5 answer with the button's name, and 0 nothing. The Caption is set to the name only so
// the control has one.
forms::FormObject button(const std::string& name, std::int64_t tag) {
    return object("TButton", name, {{"Tag", num(tag)}, {"Caption", str(name)}});
}

// The height is fixed at 300, so pages differ only in width, which is what the placement test
// varies.
forms::FormObject page(const std::string& name, int width, std::vector<forms::FormObject> controls) {
    return object("TPoolTemplate", name, {{"ClientWidth", num(width)}, {"ClientHeight", num(300)}}, std::move(controls));
}

class Wizard : public ::testing::Test {
protected:
    TVariableManager vars;
    RunContext run;
    ComponentModel components{TextList{}};
    testing::MemoryCacheSystem files;
    PageTranslations noLanguage;
    // The free-space callback answers 1 GiB (1 << 30 bytes) for any drive. The disk-space test
    // builds its numbers on that.
    DialogPages pages{PageServices{vars, components, files, [](const std::string&) { return std::int64_t{1} << 30; },
                                   noLanguage}};
    FakeScreen* screen = nullptr;
    std::unique_ptr<WizardDialogEngine> wizard;

    // The support folder and C:\Program Files must exist in the fake files before the engine
    // starts. The title "Sample" shows up in the cancel question's caption. The wizard owns the
    // screen, and the raw pointer stays valid only as long as the wizard does.
    void SetUp() override {
        files.addFolder(R"(C:\Temp\kel1)");
        files.addFolder(R"(C:\Program Files)");
        pages.InitDialogEngine(R"(C:\Temp\kel1)");
        run.title = "Sample";
        auto fake = std::make_unique<FakeScreen>();
        screen = fake.get();
        wizard = std::make_unique<WizardDialogEngine>(pages, vars, run, std::move(fake));
    }

    // A page's file name is its root name in lower case plus ".dfm": "Second" becomes
    // "second.dfm", as in the surface log. The rule lines are joined into comma text.
    Form& add(const std::string& key, const forms::FormObject& root, const std::vector<std::string>& rules = {}) {
        Form& form = pages.AddDialog(key, Form::FromDefinition(root, text::lower(root.name) + ".dfm"));
        form.rules = RulesCommaText(rules);
        return form;
    }

    // The page is bound again before every show, so its rules are attached even when the same key
    // is shown repeatedly. The button name the engine reports is copied to resultName.
    std::intptr_t show(const std::string& key, bool modal = true) {
        std::string name;
        wizard->BindDialog(key);
        const std::intptr_t result = wizard->ShowDialog(key, name, modal);
        resultName = name;
        return result;
    }

    std::string resultName;
};

TEST_F(Wizard, ModalPagesAnswerByTheTagOfTheClickedControl) {
    Form& form = add("1", page("Welcome", 400,
                               {button("NextButton", 1), button("BackButton", 2), button("btnCustom", 5),
                                button("Plain", 0), object("TRzCheckBox", "Agree"),
                                object("TLabel", "NextLabel", {{"Tag", num(1)}, {"Caption", str("Next")}})}),
                     {"If (Agree.Checked = True)  THEN  Plain.Caption := Seen;"});
    struct Case { const char* control; std::intptr_t result; const char* name; };
    const Case cases[] = {
        {"NextButton", kDialogNext, ""},
        {"BackButton", kDialogBack, ""},
        {"btnCustom", kDialogNamedButton, "btnCustom"},
        {"NextLabel", kDialogNext, ""},   // labels act as buttons do
    };
    for (const Case& c : cases) {
        // The step captures the loop's case by reference. This holds because show runs the step
        // before the loop moves on.
        screen->steps.push_back([&] {
            EXPECT_EQ(screen->folder, R"(C:\Temp\kel1\)");   // a page works in the support folder
            screen->click(form, c.control);
        });
        EXPECT_EQ(show("1"), c.result) << c.control;
        EXPECT_EQ(resultName, c.name) << c.control;
        // After a modal page has answered, no page is current and the working folder is back to
        // what it was before the show.
        EXPECT_EQ(wizard->CurrentDialogKey(), "") << c.control;
        EXPECT_EQ(screen->folder, R"(C:\Users\Setup)") << c.control;
    }

    // A Tag 0 button leaves the page waiting, but the rules run: they see a change that no
    // handler reported.
    form.find("Agree")->setFlag("Checked", true);
    screen->steps.push_back([&] { screen->click(form, "Plain"); });
    screen->steps.push_back([&] {
        EXPECT_EQ(form.find("Plain")->text("Caption"), "Seen");
        screen->click(form, "NextButton");
    });
    EXPECT_EQ(show("1"), kDialogNext);
    EXPECT_TRUE(screen->steps.empty());
}

TEST_F(Wizard, CancelAsksFirstAndIsReportedUntilTheNextPage) {
    Form& form = add("1", page("Welcome", 400, {button("NextButton", 1), button("CancelButton", 3)}));
    // The first cancel question gets No and the second Yes. Each click on Cancel asks again.
    screen->answers = {false, true};
    screen->steps.push_back([&] { screen->click(form, "CancelButton"); });   // No: the page goes on waiting
    screen->steps.push_back([&] {
        EXPECT_FALSE(run.userCancelled);
        EXPECT_TRUE(form.find("CancelButton")->flag("Enabled"));
        screen->click(form, "CancelButton");
    });
    EXPECT_EQ(show("1"), kDialogCancel);
    EXPECT_TRUE(run.userCancelled);
    // A confirmed cancel disables the Cancel button as well as setting userCancelled.
    EXPECT_FALSE(form.find("CancelButton")->flag("Enabled"));
    ASSERT_EQ(screen->questions.size(), 2u);
    // The caption is the run title followed by " - Velmora Wizard".
    EXPECT_EQ(screen->questions[0], "Sample - Velmora Wizard: Are you sure you want to cancel?");

    // Showing the next page clears the cancel flag that the previous page set.
    screen->steps.push_back([&] { screen->click(form, "NextButton"); });
    EXPECT_EQ(show("1"), kDialogNext);
    EXPECT_FALSE(run.userCancelled);
}

TEST_F(Wizard, PagesOfOneSizeStandWhereTheLastOneStoodAndAreShownBeforeItIsHidden) {
    Form& first = add("1", page("First", 400, {button("NextButton", 1)}));
    Form& second = add("2", page("Second", 400, {button("NextButton", 1)}));
    Form& wide = add("3", page("Wide", 600, {button("NextButton", 1)}));

    screen->steps.push_back([&] {
        // Centred in the 1000 by 800 work area: (1000-400)/2 = 300, (800-300)/2 = 250.
        EXPECT_EQ(screen->surfaces[&first]->Bounds(), (ScreenRect{300, 250, 400, 300}));   // centred
        screen->surfaces[&first]->MoveTo(40, 60);                                         // the user moves it
        screen->click(first, "NextButton");
    });
    EXPECT_EQ(show("1"), kDialogNext);
    screen->log.clear();
    screen->steps.push_back([&] {
        // The second page has the same size as the first, so it takes the place the user moved the
        // first one to, (40, 60), instead of being centred.
        EXPECT_EQ(screen->surfaces[&second]->Bounds(), (ScreenRect{40, 60, 400, 300}));
        screen->click(second, "NextButton");
    });
    EXPECT_EQ(show("2"), kDialogNext);
    // The new page is on screen before the old one goes, drawn double-buffered meanwhile.
    const std::vector<std::string> order = {"present second.dfm", "buffered second.dfm", "hide first.dfm",
                                            "present second.dfm", "unbuffered second.dfm"};
    EXPECT_EQ(screen->log, order);
    EXPECT_TRUE(screen->surfaces[&second]->Visible());   // a modal page stays up after it answered

    screen->steps.push_back([&] {
        // A page of another size is centred again: (1000-600)/2 = 200.
        EXPECT_EQ(screen->surfaces[&wide]->Bounds(), (ScreenRect{200, 250, 600, 300}));   // another size: centred
        screen->click(wide, "NextButton");
    });
    EXPECT_EQ(show("3"), kDialogNext);
    // The earlier page is hidden once a page of another size has been shown.
    EXPECT_FALSE(screen->surfaces[&second]->Visible());
}

TEST_F(Wizard, NonModalPagesStayCurrentUntilHidden) {
    Form& progress = add("1", page("Progress", 400,
                                   {button("CancelButton", 3), object("TProgressBar", "Bar", {{"Tag", num(1)}}),
                                    object("TStaticText", "Status", {{"Tag", num(1)}})}));
    Form& finish = add("2", page("Finish", 400, {button("NextButton", 1)}));

    // A non-modal show returns the surface's handle at once, without waiting for a step, and the
    // page stays current.
    const std::intptr_t handle = show("1", false);
    EXPECT_EQ(handle, screen->surfaces[&progress]->Handle());
    EXPECT_EQ(wizard->CurrentDialogKey(), "1");
    EXPECT_EQ(wizard->VisibleWindow(), handle);

    // Progress reaches the page left on screen, and the user's cancel there reaches the worker.
    EXPECT_FALSE(wizard->UpdateProgressDisplay("Copying", true, 0, 200, 50));
    EXPECT_EQ(progress.find("Bar")->integer("Position"), 50);
    EXPECT_EQ(progress.find("Status")->text("Caption"), "Copying");
    screen->answers = {true};
    screen->click(progress, "CancelButton");
    // After the user has said Yes to cancelling, the same call returns true and the worker's
    // cancel variable reads "TRUE".
    EXPECT_TRUE(wizard->UpdateProgressDisplay("$QORV$", true, 0, 0, 0));
    EXPECT_EQ(vars.FetchValue("QORV_thCancelled"), "TRUE");

    // Hiding the non-modal page clears both the current key and the visible window.
    wizard->HideCurrentDialog("temp");
    EXPECT_FALSE(screen->surfaces[&progress]->Visible());
    EXPECT_EQ(wizard->CurrentDialogKey(), "");
    EXPECT_EQ(wizard->VisibleWindow(), 0);

    // After a modal page has answered there is no current page: Hide Dialog hides nothing.
    screen->steps.push_back([&] { screen->click(finish, "NextButton"); });
    EXPECT_EQ(show("2"), kDialogNext);
    wizard->HideCurrentDialog("temp");
    EXPECT_TRUE(screen->surfaces[&finish]->Visible());
}

TEST_F(Wizard, APageHiddenBehindTheTrayComesBackOnAClickOnTheIcon) {
    Form& progress = add("1", page("Progress", 400, {button("CancelButton", 3)}));
    const std::intptr_t handle = show("1", false);
    wizard->ShowTrayIcon("Sample");
    // Hiding to the tray hides the page's surface and records that the wizard is hidden there.
    wizard->HideToTray(handle);
    EXPECT_EQ(screen->trayHint, "Sample");
    EXPECT_FALSE(screen->surfaces[&progress]->Visible());
    EXPECT_TRUE(wizard->HiddenToTray());

    // The icon click brings back the handle that was hidden and ends the hidden-to-tray state.
    screen->trayClicked();
    EXPECT_FALSE(wizard->HiddenToTray());
    EXPECT_EQ(screen->broughtBack, std::vector<std::intptr_t>{handle});

    // Without a page on screen a click brings nothing back; the icon goes with the script.
    wizard->HideCurrentDialog("");
    screen->trayClicked();
    EXPECT_EQ(screen->broughtBack.size(), 1u);
    // Freeing the engine removes the icon, which leaves trayHint empty.
    wizard->FreeDialogEngine();
    EXPECT_FALSE(screen->trayHint);
}

TEST_F(Wizard, TheTimerShowsTheWorkersProgressWhileWorkIsBusy) {
    Form& progress = add("1", page("Progress", 400,
                                   {button("CancelButton", 3), object("TProgressBar", "Bar", {{"Tag", num(1)}})}));
    bool busy = false;
    // The callback tells the timer whether background work is running. A tick copies the worker's
    // QORV_th values onto the page only while it returns true.
    wizard->WatchBackgroundWork([&] { return busy; });
    show("1", false);
    vars.AssignVariable("QORV_thMin", "0", AssignmentOrigin::Command);
    // The maximum is above the 32-bit signed range. The expected bar values equal the inputs
    // divided by 1024 and rounded down: 3,000,000,000 / 1024 = 2,929,687 and 1,500,000,000 / 1024
    // = 1,464,843.
    vars.AssignVariable("QORV_thMax", "3000000000", AssignmentOrigin::Command);
    vars.AssignVariable("QORV_thProgress", "1500000000", AssignmentOrigin::Command);
    screen->events->TimerTick();
    // While no work is running, the tick leaves the bar at its starting Position of 0.
    EXPECT_EQ(progress.find("Bar")->integer("Position"), 0);   // no work waited for: the page is left alone
    busy = true;
    screen->answers = {true};
    screen->click(progress, "CancelButton");
    // With work running, the tick shows the scaled progress and passes the user's confirmed cancel
    // to QORV_thCancelled.
    screen->events->TimerTick();
    EXPECT_EQ(progress.find("Bar")->integer("Max"), 2929687);
    EXPECT_EQ(progress.find("Bar")->integer("Position"), 1464843);
    EXPECT_EQ(vars.FetchValue("QORV_thCancelled"), "TRUE");
}

TEST_F(Wizard, TheCancelQuestionHoldsTheWorkerAndItsYesReachesItBeforeTheQuestionCloses) {
    Form& progress = add("1", page("Progress", 400, {button("CancelButton", 3)}));
    wizard->WatchBackgroundWork([] { return true; });
    show("1", false);
    // A worker step that comes while the question is open waits for it to close, then reads the
    // cancel: it sees the answer, without a timer tick in between.
    std::vector<std::string> seenByWorker;
    // The thread object lives outside the lambda so it survives it. The thread is started from
    // inside whileAsking, that is, while the question is open.
    std::jthread worker;
    screen->whileAsking = [&] {
        EXPECT_TRUE(run.cancelQuestion.IsOpen());
        worker = std::jthread([&] {
            // The worker blocks until the question closes. The expected value therefore shows that
            // the answer is stored in the variable before the question counts as closed.
            run.cancelQuestion.WaitWhileOpen();
            seenByWorker.push_back(vars.FetchValue("QORV_thCancelled"));
        });
    };
    struct Case { bool yes; const char* seen; };
    const Case cases[] = {{false, "FALSE"}, {true, "TRUE"}};
    for (const auto& c : cases) {
        // Each row starts with the cancel variable reset, so "FALSE" in the first row comes from
        // the No answer.
        WorkerChannel(vars).SetCancelled(false);
        seenByWorker.clear();
        screen->answers = {c.yes};
        screen->click(progress, "CancelButton");
        // Joined before the checks, so seenByWorker is complete. The next row assigns a new thread
        // to the joined object.
        worker.join();
        EXPECT_FALSE(run.cancelQuestion.IsOpen()) << c.yes;
        EXPECT_EQ(seenByWorker, std::vector<std::string>{c.seen}) << c.yes;
    }
}

TEST_F(Wizard, NextOnAPageShowingTheSpaceNeedsTheSelectionToFitOnTheTargetDrive) {
    // 1 GiB free (the fixture's drive); the predefined component holds everything to install.
    Form& form = add("1", page("Destination", 400,
                               {button("NextButton", 1), object("TStaticText", "Required", {{"Tag", num(4)}})}));
    Form& plain = add("2", page("Ready", 400, {button("NextButton", 1)}));
    vars.StoreValue("TARGETDIR", R"(D:\Apps\Tool)");
    components.DefineComponent(kPredefinedComponent, "", true);
    // 1 << 31 bytes is 2 GiB needed against the 1 GiB the fixture reports free, so Next is
    // refused. The message shows both amounts in MB: 2,048 and 1,024.
    components.SetComponentSpace(kPredefinedComponent, std::to_string(std::int64_t{1} << 31));
    screen->steps.push_back([&] { screen->click(form, "NextButton"); });   // refused: the page waits
    screen->steps.push_back([&] {
        ASSERT_EQ(screen->errors.size(), 1u);
        EXPECT_EQ(screen->errors[0], "Out of Disk Space: There is not enough space on drive D:\\ for the selected "
                                     "components: 2,048 MB needed, 1,024 MB free.");
        // Exactly 1 GiB needed against 1 GiB free is accepted, so needing as much as is free is
        // allowed.
        components.SetComponentSpace(kPredefinedComponent, std::to_string(std::int64_t{1} << 30));   // fewer components
        screen->click(form, "NextButton");
    });
    EXPECT_EQ(show("1"), kDialogNext);
    EXPECT_EQ(screen->errors.size(), 1u);

    // A page without the space texts is not where the user chooses: it lets the user on.
    components.SetComponentSpace(kPredefinedComponent, std::to_string(std::int64_t{1} << 40));
    screen->steps.push_back([&] { screen->click(plain, "NextButton"); });
    EXPECT_EQ(show("2"), kDialogNext);
    EXPECT_EQ(screen->errors.size(), 1u);
}

TEST_F(Wizard, SilentRunsShowNothing) {
    add("1", page("Welcome", 400, {button("NextButton", 1)}));
    vars.SetSilentMode(true);
    // In a silent run a modal show answers Next and a non-modal show answers 0, without creating
    // any surface or running any step.
    EXPECT_EQ(show("1"), kDialogNext);
    EXPECT_EQ(show("1", false), 0);
    EXPECT_TRUE(screen->surfaces.empty());
    EXPECT_EQ(screen->folder, R"(C:\Users\Setup)");   // not even the working folder changes
}

TEST_F(Wizard, BrowsingFillsTheTargetEditsAndCustomFolders) {
    vars.AssignVariable("TARGETDIR", R"(C:\Program Files\Maker\Product)", AssignmentOrigin::Command);
    Form& form = add("1", page("Destination", 400,
                               {object("TEdit", "TargetEdit", {{"Tag", num(2)}, {"Hint", str("TARGETDIR")}}),
                                button("BrowseButton", 4), button("DataFolder", 6),
                                object("TLabel", "BrowseLabel", {{"Tag", num(4)}}), button("NextButton", 1)}));
    Control& edit = *form.find("TargetEdit");
    // One result is queued for each browse click below, in order: a folder, abandoned, no folder,
    // C:\, E:\Data for DataFolder, and no folder for the label.
    screen->folders = {std::string(R"(D:\Apps)"), std::nullopt, std::string(), std::string(R"(C:\)"),
                       std::string(R"(E:\Data)"), std::string()};
    screen->steps.push_back([&] {
        // The part of the target that does not exist yet follows the chosen folder.
        screen->click(form, "BrowseButton");
        // Only C:\Program Files exists in the fake files. The missing tail Maker\Product is kept
        // and put under the chosen folder, and the edit passes the result on to TARGETDIR.
        EXPECT_EQ(edit.text("Text"), R"(D:\Apps\Maker\Product)");
        EXPECT_EQ(vars.FetchValue("TARGETDIR"), R"(D:\Apps\Maker\Product)");
        screen->click(form, "BrowseButton");   // abandoned
        screen->click(form, "BrowseButton");   // no folder: a button ignores it
        EXPECT_EQ(edit.text("Text"), R"(D:\Apps\Maker\Product)");
        screen->click(form, "BrowseButton");   // a folder the target already lies in keeps the target
        EXPECT_EQ(edit.text("Text"), R"(C:\Program Files\Maker\Product)");
        screen->click(form, "DataFolder");
        // The DataFolder button fills the variable named after it in upper case, with a trailing
        // backslash added.
        EXPECT_EQ(vars.FetchValue("DATAFOLDER"), R"(E:\Data\)");
        screen->click(form, "BrowseLabel");    // no folder: a label empties the target edits
        EXPECT_EQ(edit.text("Text"), "");
        screen->click(form, "NextButton");
    });
    EXPECT_EQ(show("1"), kDialogNext);
}

TEST_F(Wizard, NextRefusesADestinationThatCannotBeHandedOnAndStaysOnThePage) {
    Form& target = add("1", page("Destination", 400,
                                 {object("TEdit", "TargetEdit", {{"Tag", num(2)}, {"Hint", str("TARGETDIR")}}),
                                  button("NextButton", 1)}));
    Control& edit = *target.find("TargetEdit");
    // Simulates typing: the text is set and Change is raised, which is what carries the edit's
    // text into TARGETDIR, as checked below.
    const auto type = [&](const std::string& text) {
        edit.setText("Text", text);
        pages.RaiseEvent(edit, ControlEvent::Change);
    };
    // What the edit holds after the entry conversion: '?' for letters outside the code page.
    for (const std::string bad : {R"(C:\App\Sub...)", R"(C:\????\App)", R"(C:\App \Sub)"}) {
        vars.AssignVariable("TARGETDIR", R"(C:\Program Files\Maker)", AssignmentOrigin::Command);
        screen->errors.clear();
        screen->steps.push_back([&] {
            type(bad);
            screen->click(target, "NextButton");
        });
        screen->steps.push_back([&] {
            ASSERT_EQ(screen->errors.size(), 1u) << bad;   // said so, and the page still waits
            // The error caption is the run's window caption. The reason depends on whether the
            // text holds a '?'.
            EXPECT_EQ(screen->errors[0], run.WindowCaption() + ": The folder \"" + bad +
                                             "\" cannot be used: " +
                                             (bad.find('?') != std::string::npos
                                                  ? "its name has characters the system's code page cannot express. "
                                                  : "a folder name in it ends in a dot or a blank. ") +
                                             "Please choose another folder.");
            EXPECT_EQ(vars.FetchValue("TARGETDIR"), bad);   // never altered
            type(R"(C:\App\Sub)");
            screen->click(target, "NextButton");
        });
        EXPECT_EQ(show("1"), kDialogNext) << bad;
        EXPECT_TRUE(screen->steps.empty()) << bad;
        EXPECT_EQ(screen->errors.size(), 1u) << bad;
        screen->steps.clear();   // a page that left early leaves steps that would outlive this row
    }
    // A page that does not choose the destination is not held up by it (the installer run
    // refuses it later).
    vars.AssignVariable("TARGETDIR", R"(C:\App\Sub...)", AssignmentOrigin::Command);
    Form& welcome = add("2", page("Welcome", 400, {button("NextButton", 1)}));
    screen->errors.clear();
    screen->steps.push_back([&] { screen->click(welcome, "NextButton"); });
    EXPECT_EQ(show("2"), kDialogNext);
    EXPECT_TRUE(screen->errors.empty());
}

TEST_F(Wizard, TheUserCannotClosePagesOnlyTheWizardHidesThem) {
    Form& form = add("1", page("Progress", 400, {button("NextButton", 1)}));
    const std::intptr_t handle = show("1", false);
    // While a non-modal page is current, closing it is refused and its window is brought back
    // instead.
    EXPECT_FALSE(screen->events->CloseQuery(form));
    EXPECT_EQ(screen->broughtBack, std::vector<std::intptr_t>{handle});
    wizard->HideCurrentDialog("temp");
    // Once the wizard has hidden the page, a close is allowed.
    EXPECT_TRUE(screen->events->CloseQuery(form));
}

} // namespace
} // namespace velmora::dialogs
