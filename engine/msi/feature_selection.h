// What the installer is asked to install and to remove, in its own feature model: the generated
// package gives every system-changing statement a feature of its own ("F" + the statement's
// header), and the statements the script reached in this run are the features to have, the
// others the features not to have. A deselected component's statements are not reached, so
// their features are removed by a maintenance run rather than kept: the installer removes
// only what a feature list or a removal tells it to.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/text_list.h"
#include "payload/payload.h"

namespace velmora::msi {

// The feature of a statement in a generated package.
std::string statementFeature(const std::string& header);

// One feature per system-changing statement with a header, in script order: true when the
// statement ran in this run ("TRUE" in the statement states), false when it did not ("FALSE").
std::vector<std::pair<std::string, bool>> statementFeatureStates(const SetupPayload& payload, const TextList& statementStates);

struct FeatureLists {
    std::vector<std::string> install;     // features to have installed
    std::vector<std::string> remove;      // features to have absent
    std::vector<std::string> reinstall;   // wanted features that are installed already
    bool empty() const { return install.empty() && remove.empty(); }
};

// The statement features that the package defines (packageFeatures: its Feature table), split by
// state; installed tells which are installed now (none before a first installation). A package
// of the author's own has none of them: the lists are empty, and the run keeps the installer's
// whole-product forms.
FeatureLists selectedFeatures(const std::vector<std::pair<std::string, bool>>& states,
                              const std::vector<std::string>& packageFeatures,
                              const std::function<bool(const std::string&)>& installed = {});

// A list as the installer's feature properties take it: names separated by commas.
std::string featureListText(const std::vector<std::string>& features);

} // namespace velmora::msi
