// The media retry dialogs on a real window system: what a minute without an answer chooses. The
// minute itself is not waited for; the dialog's own time-out timer message is sent to it.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "dialogs/retry_dialog_win.h"
#include "state/message_table.h"

using namespace velmora;
using namespace velmora::dialogs;

namespace {

constexpr int kSecondChoice = 102;     // the dialogs' second radio button
constexpr UINT_PTR kTimeoutTimer = 1;  // the dialogs' time-out timer

// Runs show on this thread while another thread waits for the dialog of that caption, picks
// the second choice when told and then sends either the time-out or a click on OK.
void answerFromOutside(Message caption, bool pickSecond, bool timeout, const std::function<void()>& show) {
    bool found = false;
    std::thread user([&] {
        // Visible: a modal dialog is shown once its initialization (the first choice checked) is done.
        HWND dialog = nullptr;
        for (int i = 0; i < 500 && !dialog; ++i) {
            dialog = FindWindowA("#32770", MessageText(caption).c_str());
            if (dialog && !IsWindowVisible(dialog)) dialog = nullptr;
            if (!dialog) Sleep(10);
        }
        found = dialog != nullptr;
        if (!dialog) return;
        if (pickSecond) SendMessageA(GetDlgItem(dialog, kSecondChoice), BM_CLICK, 0, 0);
        if (timeout) PostMessageA(dialog, WM_TIMER, kTimeoutTimer, 0);
        else PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    show();
    user.join();
    EXPECT_TRUE(found);
}

} // namespace

TEST(RetryDialogs, TimeOutTakesAFreshDownloadAfterAFailedExtractionAndTheShownChoiceOtherwise) {
    struct Case {
        bool pickSecond, timeout;
        ExtractRetryChoice extract;   // the extraction retry dialog's answer
        bool resume;                  // the resume dialog's choice (its answer is always OK here)
    };
    const Case cases[] = {
        {false, true, ExtractRetryChoice::FreshDownload, true},
        {true, true, ExtractRetryChoice::FreshDownload, false},   // the time-out overrides the pick only for extraction
        {true, false, ExtractRetryChoice::ExtractAgain, false},
        {false, false, ExtractRetryChoice::FreshDownload, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pickSecond ? "second picked, " : "nothing picked, ") + (c.timeout ? "time-out" : "OK"));
        ExtractRetryChoice extract = ExtractRetryChoice::Cancel;
        answerFromOutside(Message::RetryExtractionCaption, c.pickSecond, c.timeout,
                          [&] { extract = askExtractRetryWindow(0); });
        EXPECT_EQ(extract, c.extract);

        bool resume = !c.resume;
        bool answered = false;
        answerFromOutside(Message::RetryDownloadCaption, c.pickSecond, c.timeout,
                          [&] { answered = askResumeRetryWindow(0, resume); });
        EXPECT_TRUE(answered);
        EXPECT_EQ(resume, c.resume);
    }
}
