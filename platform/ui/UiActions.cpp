/*
 * Keeps the name-to-handler table behind UiActions and runs lists of bound calls against it. A
 * call that cannot be carried out logs a warning and the rest still run.
 */
#include "platform/ui/UiActions.h"

#include "platform/core/Log.h"
#include "platform/core/Reflect.h"

namespace platform {

void UiCall::Reflect(Fields<UiCall>& f) {
    f("target", &UiCall::target);
    f("method", &UiCall::method);
    f("argument", &UiCall::argument);
}

// Built on first use, so a Register call during static initialisation already finds a constructed
// table.
std::map<std::string, UiActions::Handler, std::less<>>& UiActions::Table() {
    static std::map<std::string, Handler, std::less<>> table;
    return table;
}

bool UiActions::Has(std::string_view name) { return Table().find(name) != Table().end(); }

// Iterates the caller's vector directly, so a handler must not change that vector;
// ScrollRect::MoveBy passes its own copy.
void UiActions::Run(const std::vector<UiCall>& calls, const std::string& value, std::string_view who) {
    for (const UiCall& call : calls) {
        Object* target = call.target.get();
        if (!target) {
            LogWarningOnce(std::string(who) + ": the target of \"" + call.method + "\" is gone");
            continue;
        }
        auto it = Table().find(call.method);
        if (it == Table().end()) {
            LogWarningOnce(std::string(who) + ": no interface handler named \"" + call.method + "\"");
            continue;
        }
        if (!it->second(*target, call.argument.empty() ? value : call.argument))
            LogWarningOnce(std::string(who) + ": object \"" + target->name + "\" has no component for \"" +
                           call.method + "\"");
    }
}

}  // namespace platform
