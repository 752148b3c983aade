#include <gtest/gtest.h>

#include "platform/net/Rpc.h"

using platform::net::Sender;
using platform::net::SenderAllowed;

TEST(SenderRule, OwnerAndMasterAreToldApartAndSceneObjectsAreTheMasters) {
    struct Case {
        int owner;  // 0: a scene object
        int sender;
        bool master, owns, ownerOrMaster;
    };
    // The master client is player 1 throughout.
    const Case cases[] = {
        {2, 1, true, false, true},    // the master on another player's object
        {2, 2, false, true, true},    // the owner, who is not the master
        {2, 3, false, false, false},  // neither
        {0, 1, true, true, true},     // a scene object: the master owns it
        {0, 2, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("owner " + std::to_string(c.owner) + ", sender " + std::to_string(c.sender));
        EXPECT_EQ(SenderAllowed(Sender::Master, c.sender, c.owner, 1), c.master);
        EXPECT_EQ(SenderAllowed(Sender::Owner, c.sender, c.owner, 1), c.owns);
        EXPECT_EQ(SenderAllowed(Sender::OwnerOrMaster, c.sender, c.owner, 1), c.ownerOrMaster);
        EXPECT_TRUE(SenderAllowed(Sender::Anyone, c.sender, c.owner, 1));
    }
}
