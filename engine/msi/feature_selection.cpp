/*
 * Turns each statement's run state into a feature named "F" plus its header, then splits those
 * features into the lists the installer takes. statementFeatureStates reads the states in step
 * with the payload's statements, selectedFeatures keeps only the features the package defines, and
 * featureListText joins a list with commas.
 */
#include "msi/feature_selection.h"

#include <algorithm>

namespace velmora::msi {

std::string statementFeature(const std::string& header) { return "F" + header; }

std::vector<std::pair<std::string, bool>> statementFeatureStates(const SetupPayload& payload, const TextList& statementStates) {
    std::vector<std::pair<std::string, bool>> out;
    // Stops at the shorter of the two lists, so states past the payload's statement count are
    // ignored.
    for (std::size_t n = 0; n < statementStates.size() && n < payload.statementCount(); ++n) {
        const std::string& state = statementStates[n];
        // The comparison is case-sensitive: "true" or an empty state skips the statement.
        if (state != "TRUE" && state != "FALSE") continue;
        const std::string header = commandHeader(payload, n);
        if (header.empty()) continue;
        const std::string feature = statementFeature(header);
        // A header shared by two statements names one feature: it is wanted when either ran.
        const auto same = std::find_if(out.begin(), out.end(), [&](const auto& entry) { return entry.first == feature; });
        if (same == out.end()) out.emplace_back(feature, state == "TRUE");
        else same->second = same->second || state == "TRUE";
    }
    return out;
}

FeatureLists selectedFeatures(const std::vector<std::pair<std::string, bool>>& states,
                              const std::vector<std::string>& packageFeatures,
                              const std::function<bool(const std::string&)>& installed) {
    FeatureLists out;
    for (const auto& [feature, wanted] : states) {
        // Features the package does not define are dropped, so a package without them yields empty
        // lists.
        if (std::find(packageFeatures.begin(), packageFeatures.end(), feature) == packageFeatures.end()) continue;
        (wanted ? out.install : out.remove).push_back(feature);
        // An empty installed function puts nothing in reinstall.
        if (wanted && installed && installed(feature)) out.reinstall.push_back(feature);
    }
    return out;
}

std::string featureListText(const std::vector<std::string>& features) {
    std::string out;
    // {"F1","F2"} gives "F1,F2"; an empty list gives "".
    for (const std::string& feature : features) out += (out.empty() ? "" : ",") + feature;
    return out;
}

} // namespace velmora::msi
