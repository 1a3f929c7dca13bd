/*
 * Refreshes a shown page from progress in a single pass over its components. Labels and buttons
 * get their click handlers attached, and they, along with panels, tab sheets and untagged static
 * texts, have their captions re-expanded from stored templates. Tag 1 static texts take the
 * progress text, and progress bars and gauges take numbers or a percentage according to their tag.
 * When the request's text is WorkerChannel::kKeepAll, the text and numbers are read from the
 * worker channel instead of the request. The page's rules are evaluated once after every control
 * has been written.
 */
#include "dialogs/progress_display.h"

#include "core/integers.h"
#include "dialogs/page_rules.h"
#include "state/worker_channel.h"

namespace velmora::dialogs {
namespace {

using C = ControlClass;
// The largest 31-bit signed value; bar totals above it are scaled down.
constexpr std::int64_t kLargestUnscaled = 0x7FFFFFFF;

// Writes a number only when it changes, so an idle page is not repainted.
void setIfChanged(Control& c, std::string_view property, std::int64_t value) {
    if (c.integer(property) != value) c.setInteger(property, value);
}

void refreshCaption(DialogPages& pages, TVariableManager& vars, Form& page, Control& c) {
    // The template key is the page's own hint, a dot and the control's name. Without a template
    // the caption is left untouched.
    const auto stored = pages.Template(page.self().hint() + "." + c.name());
    if (!stored) return;
    const std::string caption = vars.ExpandText(*stored);
    if (c.text(prop::Caption) != caption) c.setText(prop::Caption, caption);
}

// The percentage of a Tag 100 bar or gauge: the variable its Hint names, as an integer.
std::optional<std::int64_t> percentage(TVariableManager& vars, const Control& c) {
    // The hint is wrapped in $...$ so ExpandText substitutes the named variable. Text that is not
    // an integer gives no value, and callers then show the control as full.
    return parseInt64(vars.ExpandText("$" + c.hint() + "$"));
}

void refreshBar(TVariableManager& vars, Control& bar, const std::optional<ProgressRequest>& numbers) {
    const std::int64_t tag = bar.tag();
    // Only Tag 1 bars follow the marquee mode. Checking the style first avoids rewriting it on
    // every refresh.
    if (tag == 1 && vars.FetchValue("PROGRESSMODE") == "MARQUEE") {
        // Once marquee, the bar animates on its own: later refreshes leave it alone.
        if (bar.text(prop::Style) != "pbstMarquee") {
            bar.setText(prop::Style, "pbstMarquee");
            bar.setInteger(prop::MarqueeInterval, 100);
        }
        return;
    }
    if (tag == 1) {
        if (bar.text(prop::Style) != "pbstNormal") bar.setText(prop::Style, "pbstNormal");
        if (!numbers) {
            // Without numbers, the bar shows as full.
            setIfChanged(bar, "Position", bar.integer(prop::Max));
            return;
        }
        // The control holds 31-bit values: larger totals are shown in units of 1 KiB.
        const std::int64_t divisor = numbers->maximum > kLargestUnscaled ? 1024 : 1;
        bar.setInteger(prop::Max, numbers->maximum / divisor);
        bar.setInteger(prop::Min, numbers->minimum / divisor);
        bar.setInteger(prop::Position, numbers->position / divisor);
        return;
    }
    // Bars with any other tag are left untouched.
    if (tag == 100) {
        setIfChanged(bar, "Max", 100);
        setIfChanged(bar, "Min", 0);
        const auto percent = percentage(vars, bar);
        setIfChanged(bar, "Position", percent ? *percent : bar.integer(prop::Max));
    }
}

void refreshGauge(TVariableManager& vars, Control& gauge, const std::optional<ProgressRequest>& numbers) {
    // Gauges take the 64-bit numbers as they are, with no marquee and no scaling.
    if (gauge.tag() == 1) {
        if (!numbers) {
            setIfChanged(gauge, "Progress", gauge.integer(prop::MaxValue));
            return;
        }
        gauge.setInteger(prop::MaxValue, numbers->maximum);
        gauge.setInteger(prop::MinValue, numbers->minimum);
        gauge.setInteger(prop::Progress, numbers->position);
    } else if (gauge.tag() == 100) {
        setIfChanged(gauge, "MaxValue", 100);
        setIfChanged(gauge, "MinValue", 0);
        const auto percent = percentage(vars, gauge);
        setIfChanged(gauge, "Progress", percent ? *percent : gauge.integer(prop::MaxValue));
    }
}

} // namespace

bool UpdateProgressDisplay(DialogPages& pages, TVariableManager& vars, Form* page, const ProgressRequest& request,
                           bool userCancelled) {
    WorkerChannel channel(vars);
    // The cancel is published before the silent or no-page return, so the worker hears it in those
    // cases too.
    if (request.writeCancel) channel.SetCancelled(userCancelled);
    if (vars.SilentMode() || !page) return userCancelled;

    // The worker's numbers as published; a script that overwrote one with a non-number makes
    // the bars show full rather than a made-up position.
    std::optional<ProgressRequest> numbers = request;
    std::string progressText = request.text;
    // Here the text comes from the published progress. The numbers come from ExactProgress, or
    // become none when it gives nothing, and the bars then show full.
    if (request.text == WorkerChannel::kKeepAll) {
        const WorkerProgress published = channel.Progress();
        progressText = published.text;
        if (const auto exact = channel.ExactProgress())
            numbers = ProgressRequest{exact->text, false, exact->minimum, exact->maximum, exact->position};
        else
            numbers.reset();
    }

    for (const auto& control : page->components()) {
        Control& c = *control;
        if (c.is(C::Label)) {
            c.attach(ControlEvent::Click, Handler::Label1Click);
            refreshCaption(pages, vars, *page, c);
        }
        if (c.is(C::Panel) || c.is(C::TabSheet)) refreshCaption(pages, vars, *page, c);
        if (c.is(C::Button) || c.is(C::RzBmpButton)) {
            c.attach(ControlEvent::Click, Handler::Button1Click);
            refreshCaption(pages, vars, *page, c);
        }
        if (c.is(C::StaticText)) {
            if (c.tag() == 1) {
                if (c.text(prop::Caption) != progressText) c.setText(prop::Caption, progressText);
            } else {
                refreshCaption(pages, vars, *page, c);
            }
        }
        if (c.is(C::ProgressBar)) refreshBar(vars, c, numbers);
        if (c.is(C::Gauge)) refreshGauge(vars, c, numbers);
    }
    // Rules run after all the writes, so they see the refreshed values.
    EvaluateRules(*page);
    return userCancelled;
}

} // namespace velmora::dialogs
