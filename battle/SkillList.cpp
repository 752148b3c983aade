/*
 * Fills the field table through EachFlag, so a new flag needs no line here.
 */
#include "battle/SkillList.h"

#include "platform/core/Reflect.h"

namespace battle {

void SkillList::Reflect(platform::Fields<SkillList>& f) {
    EachFlag([&f](const char* name, bool SkillList::*flag) { f(name, flag); });
}

}  // namespace battle
