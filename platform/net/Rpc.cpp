/*
 * Looks up invokers by exact component type and method name in one process-wide table, and lists
 * argument kinds for mismatch errors.
 */
#include "platform/net/Rpc.h"

namespace platform::net {

RpcRegistry& RpcRegistry::Get() {
    static RpcRegistry registry;
    return registry;
}

const RpcInvoker* RpcRegistry::Find(std::type_index type, const std::string& method) const {
    auto it = table_.find({type, method});
    return it == table_.end() ? nullptr : &it->second;
}

// n leaves out the spare last kind that Add appends to keep its array non-empty.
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
