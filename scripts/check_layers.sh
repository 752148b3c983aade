#!/bin/sh
# Fails when a game folder includes a header of a layer above it. The layers run one way:
# platform -> battle -> arena -> progress -> flow -> menu; nrbf (the codec) stands alone
# and progress may use it. The server links nothing of the game; the room service's wire
# protocol stands alone, used by the server and the engine's network client; so does the
# command line both programs share (cmdline/).
# It also fails on a process-wide Ref singleton (static Ref<...>) in the engine or the game.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

allowed() {
    case $1 in
        platform) echo "platform protocol" ;;
        protocol) echo "protocol" ;;
        nrbf) echo "nrbf" ;;
        battle) echo "platform battle protocol" ;;
        arena) echo "platform battle arena protocol" ;;
        progress) echo "platform battle arena nrbf progress protocol" ;;
        flow) echo "platform battle arena nrbf progress flow protocol server cmdline" ;;
        menu) echo "platform battle arena nrbf progress flow menu protocol" ;;
        server) echo "server protocol cmdline" ;;
        cmdline) echo "cmdline" ;;
    esac
}

status=0
for layer in platform protocol nrbf battle arena progress flow menu server cmdline; do
    [ -d "$layer" ] || continue
    ok=$(allowed "$layer")
    # Every quoted include "folder/..." names the folder it reaches.
    for hit in $(grep -rHoE '^#include "[a-z]+/' "$layer" --include='*.h' --include='*.cpp' | sed 's/#include "//; s/\/$//'); do
        file=${hit%%:*}
        used=${hit##*:}
        case " $ok " in
            *" $used "*) ;;
            *)
                # Folders that are not layers (e.g. tests/) are not ours to judge.
                if [ -n "$(allowed "$used")" ]; then
                    echo "$file includes $used/: $layer may use only: $ok"
                    status=1
                fi
                ;;
        esac
    done
done
# A manager that is one per process would be shared by two engines (two peers in one test):
# game managers are one per engine, platform::PerEngineRef.
singletons=$(grep -rnE '^[^/]*static +(inline +)?(const +)?(platform::)?Ref<' \
    platform battle arena progress flow menu --include='*.h' --include='*.cpp' 2>/dev/null || true)
if [ -n "$singletons" ]; then
    echo "$singletons" | sed 's/$/: a process-wide singleton; use platform::PerEngineRef/'
    status=1
fi
# The game sees no transport: ENet stays in platform/net/enet/ and the room service, and the
# game reaches the service it embeds only through server/EmbeddedService.h.
enet=$(grep -rlE '^#include <enet/' platform battle arena progress flow menu --include='*.h' --include='*.cpp' 2>/dev/null |
    grep -v '^platform/net/enet/' || true)
if [ -n "$enet" ]; then
    echo "$enet" | sed 's/$/: includes ENet; only platform\/net\/enet\/ may/'
    status=1
fi
inner=$(grep -rnE '^#include "server/' flow menu --include='*.h' --include='*.cpp' 2>/dev/null |
    grep -v '"server/EmbeddedService.h"' || true)
if [ -n "$inner" ]; then
    echo "$inner" | sed 's/$/: the game reaches the room service through server\/EmbeddedService.h only/'
    status=1
fi
[ $status -eq 0 ] && echo "layers are one-way"
exit $status
