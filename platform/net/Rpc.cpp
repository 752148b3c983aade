/*
 * Keeps one table of remotely callable methods, keyed by component type and name, which
 * RegisterRpc fills through Add. Find looks a method up, SenderAllowed judges its sender rule, and
 * the Signature overloads word the mismatch error.
 */
#include "platform/net/Rpc.h"

namespace platform::net {

// Built on the first call, so registrations during static initialisation work in whatever order
// they run.
RpcRegistry& RpcRegistry::Get() {
    static RpcRegistry registry;
    return registry;
}

const char* SenderRuleText(Sender s) {
    switch (s) {
        case Sender::Master:
            return "only the master client sends it";
        case Sender::Owner:
            return "only the object's owner sends it";
        case Sender::OwnerOrMaster:
            return "only the object's owner or the master client sends it";
        case Sender::Anyone:
            return "any peer sends it";
    }
    return "?";
}

bool SenderAllowed(Sender rule, int sender, int owner, int master) {
    // With owner 0 and master 3, sender 3 passes Sender::Owner and sender 2 fails.
    if (owner == 0) owner = master;  // scene objects are the master client's
    switch (rule) {
        case Sender::Master:
            return sender == master;
        case Sender::Owner:
            return sender == owner;
        case Sender::OwnerOrMaster:
            return sender == owner || sender == master;
        case Sender::Anyone:
            return true;
    }
    return false;
}

// A method registered for a base class is not found under a derived type.
const RpcEntry* RpcRegistry::Find(std::type_index type, const std::string& method) const {
    auto it = table_.find({type, method});
    return it == table_.end() ? nullptr : &it->second;
}

std::vector<RpcRegistry::Listed> RpcRegistry::All() const {
    std::vector<Listed> out;
    for (const auto& [key, e] : table_) out.push_back({key.first, key.second, e.sender, e.kinds});
    return out;
}

// n leaves out the extra Int that keeps Add's array from being empty; n = 0 gives an empty text.
std::string RpcRegistry::Signature(const Value::Kind* kinds, std::size_t n) {
    std::string s;
    for (std::size_t k = 0; k < n; ++k) s += (k ? ", " : "") + std::string(proto::KindName(kinds[k]));
    return s;
}

std::string RpcRegistry::Signature(const std::vector<Value>& args) {
    std::string s;
    for (std::size_t k = 0; k < args.size(); ++k)
        s += (k ? ", " : "") + std::string(proto::KindName(args[k].kind));
    return s;
}

}  // namespace platform::net
