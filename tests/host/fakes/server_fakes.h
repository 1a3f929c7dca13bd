// A server side for the server commands: records the shares and access changes it is asked for,
// and hands out IIS operations over a fake metabase, an in-memory tree of objects that logs
// every method call.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/iis_metabase.h"
#include "script/commands/server_platform.h"

namespace velmora::testing {

// A node of the fake metabase tree. Children are held through unique_ptr, so a reference returned
// by addSite, addNode or create keeps pointing at the same node when more children are appended.
struct FakeMetabaseNode {
    std::string className, name;
    std::map<std::string, std::string> properties;
    std::vector<std::unique_ptr<FakeMetabaseNode>> children;
    // Nodes made by create start unsaved until save. find and forEachChild skip unsaved nodes;
    // remove deletes them too.
    bool saved = true;
    // Filled in call order by appendMimeMap and never read back by the shown code.
    std::vector<std::pair<std::string, std::string>> mimeMap;
};

class FakeMetabase final : public platform::MetabaseNamespace {
public:
    // The root that webService hands out: every site added by addSite hangs below it.
    FakeMetabase() {
        service.className = "IIsWebService";
        service.name = "W3SVC";
    }
    // A saved site with a number and a description.
    FakeMetabaseNode& addSite(int number, const std::string& description, int status = 2) {
        auto node = std::make_unique<FakeMetabaseNode>();
        node->className = "IIsWebServer";
        node->name = std::to_string(number);
        node->properties["ServerComment"] = description;
        // Status is stored as decimal text. The default 2 equals what call sets after Start or
        // Continue.
        node->properties["Status"] = std::to_string(status);
        service.children.push_back(std::move(node));
        return *service.children.back();
    }
    // A saved object of a class and name below parent.
    FakeMetabaseNode& addNode(FakeMetabaseNode& parent, const std::string& className, const std::string& name) {
        auto node = std::make_unique<FakeMetabaseNode>();
        node->className = className;
        node->name = name;
        parent.children.push_back(std::move(node));
        return *parent.children.back();
    }
    // Class and name match without regard to case. The first saved match wins, unsaved nodes are
    // invisible, and nullptr means no match.
    FakeMetabaseNode* find(FakeMetabaseNode& parent, const std::string& className, const std::string& name) {
        for (auto& c : parent.children)
            if (text::equalsIgnoreCase(c->className, className) && text::equalsIgnoreCase(c->name, name) && c->saved)
                return c.get();
        return nullptr;
    }

    // Defined after FakeMetabaseObject, which it needs to be complete.
    std::unique_ptr<platform::MetabaseObject> webService(const std::string& host) override;

    FakeMetabaseNode service;
    // When false, webService returns nullptr, but it still records the host.
    bool reachable = true;
    std::string host;
    std::vector<std::string> calls;   // "object.Method(args)"
    // An enumeration fails after this many children (-1: never).
    int enumerationFailsAfter = -1;
};

// A view on one node that holds only references. The FakeMetabase and the node must outlive it,
// and a remove on the parent destroys the node an earlier view still refers to.
class FakeMetabaseObject final : public platform::MetabaseObject {
public:
    FakeMetabaseObject(FakeMetabase& space, FakeMetabaseNode& node) : space_(space), node_(node) {}

    std::unique_ptr<platform::MetabaseObject> child(const std::string& className, const std::string& name) override {
        // A child is only visible once saved, through find.
        FakeMetabaseNode* c = space_.find(node_, className, name);
        return c ? std::make_unique<FakeMetabaseObject>(space_, *c) : nullptr;
    }
    std::unique_ptr<platform::MetabaseObject> create(const std::string& className, const std::string& name) override {
        // Logged as "<this node's name>.Create(class,name)" before anything else happens.
        space_.calls.push_back(node_.name + ".Create(" + className + "," + name + ")");
        auto node = std::make_unique<FakeMetabaseNode>();
        node->className = className;
        node->name = name;
        node->saved = false;
        // A new site inherits the service's anonymous account.
        if (const auto it = node_.properties.find("AnonymousUserName"); it != node_.properties.end())
            node->properties[it->first] = it->second;
        // The new node goes to the end of the children, so enumeration order follows creation
        // order.
        node_.children.push_back(std::move(node));
        return std::make_unique<FakeMetabaseObject>(space_, *node_.children.back());
    }
    bool remove(const std::string& className, const std::string& name) override {
        space_.calls.push_back(node_.name + ".Delete(" + className + "," + name + ")");
        const auto before = node_.children.size();
        // Every child matching class and name is erased, saved or not. The result is true when at
        // least one went.
        std::erase_if(node_.children, [&](const auto& c) {
            return text::equalsIgnoreCase(c->className, className) && text::equalsIgnoreCase(c->name, name);
        });
        return node_.children.size() != before;
    }
    std::optional<std::string> get(const std::string& name) override {
        // "Class" and "Name" come from the node's fields, so a stored property with either name is
        // never returned.
        if (name == "Class") return node_.className;
        if (name == "Name") return node_.name;
        const auto it = node_.properties.find(name);
        if (it == node_.properties.end()) return std::nullopt;
        return it->second;
    }
    bool put(const std::string& name, const platform::MetabaseValue& value) override {
        // All values are kept as text: integers in decimal and bools as "True" or "False". get
        // later returns that text.
        if (const auto* s = std::get_if<std::string>(&value)) node_.properties[name] = *s;
        else if (const auto* n = std::get_if<std::int32_t>(&value)) node_.properties[name] = std::to_string(*n);
        else node_.properties[name] = std::get<bool>(value) ? "True" : "False";
        return true;
    }
    bool save() override {
        space_.calls.push_back(node_.name + ".SetInfo()");
        node_.saved = true;
        return true;
    }
    bool call(const std::string& method, const std::vector<platform::MetabaseValue>& arguments) override {
        // Arguments are joined with commas. Only string and int32 arguments add text, so any other
        // kind leaves an empty slot between the commas. For example, Start with no arguments on
        // site 1 logs "1.Start()".
        std::string text = node_.name + "." + method + "(";
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            if (i) text += ",";
            if (const auto* s = std::get_if<std::string>(&arguments[i])) text += *s;
            else if (const auto* n = std::get_if<std::int32_t>(&arguments[i])) text += std::to_string(*n);
        }
        space_.calls.push_back(text + ")");
        // The site's status follows its control methods, as the service reports it.
        static const std::map<std::string, std::string> kStatus = {
            {"Start", "2"}, {"Stop", "4"}, {"Pause", "6"}, {"Continue", "2"}};
        // Only these four methods change Status; any other method is just logged.
        if (const auto it = kStatus.find(method); it != kStatus.end()) node_.properties["Status"] = it->second;
        return true;
    }
    bool forEachChild(const std::function<bool(platform::MetabaseObject&)>& visit) override {
        int visited = 0;
        for (auto& c : node_.children) {
            if (!c->saved) continue;
            // visited counts saved children only. With enumerationFailsAfter at 1, the first child
            // is visited and the second attempt returns false. At -1 the test never matches,
            // because visited starts at 0.
            if (visited++ == space_.enumerationFailsAfter) return false;
            // The view lives only for the callback, and stopping early by returning false still
            // counts as a successful enumeration.
            FakeMetabaseObject object(space_, *c);
            if (!visit(object)) return true;
        }
        return true;
    }
    bool appendMimeMap(const std::string& extension, const std::string& mimeType) override {
        node_.mimeMap.emplace_back(extension, mimeType);
        return true;
    }

private:
    FakeMetabase& space_;
    FakeMetabaseNode& node_;
};

inline std::unique_ptr<platform::MetabaseObject> FakeMetabase::webService(const std::string& h) {
    // Recorded before the reachability check, so a test can see the host even when the metabase is
    // unreachable.
    host = h;
    if (!reachable) return nullptr;
    return std::make_unique<FakeMetabaseObject>(*this, service);
}

// Records each share and access request in order and reports success. IIS work goes to a
// MetabaseIis over the fake metabase.
class FakeServer final : public commands::server::ServerPlatform {
public:
    std::uint32_t createShare(const std::string& folder, const std::string& name, const std::string& remark,
                              const std::string& computer) const override {
        shares.push_back("create " + folder + "|" + name + "|" + remark + "|" + computer);
        // Every share call returns 0.
        return 0;
    }
    std::uint32_t deleteShare(const std::string& name, const std::string& computer) const override {
        shares.push_back("delete " + name + "|" + computer);
        return 0;
    }
    bool changeAccess(const commands::server::AccessChange& change, std::uint32_t registryView) const override {
        changes.push_back(change);
        return true;
    }
    std::unique_ptr<platform::IisOperations> iis(const std::string& host, const std::string& supportDir) const override {
        // Recorded before the possible throw, so a test sees the folder even when the library
        // cannot be written.
        supportDirs.push_back(supportDir);
        if (libraryUnwritable) throw std::runtime_error("Unable to write " + supportDir + "ahadmin_wrapper.dll");
        // metabase is mutable, so this const method can hand out operations that change it.
        return std::make_unique<platform::MetabaseIis>(metabase, host);
    }

    mutable std::vector<std::string> shares;
    mutable std::vector<commands::server::AccessChange> changes;
    mutable FakeMetabase metabase;
    mutable std::vector<std::string> supportDirs;
    bool libraryUnwritable = false;
};

} // namespace velmora::testing
