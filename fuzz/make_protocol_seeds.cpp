// Writes one valid packet of every message type into a folder: the protocol fuzzer's seeds.
#include <cstdio>
#include <string>
#include <vector>

#include "protocol/Protocol.h"

// Takes one argument, the output folder, which must already exist because fopen creates files but
// not directories. Each sample below is encoded and written to its own file. The exit code is 2
// for a wrong argument count and 1 at the first file that cannot be opened; files written before
// that stay.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Several samples fill their nested lists, so their packets carry element data as well as
    // counts.
    std::vector<proto::Message> all = {
        proto::Hello{"spinshot", proto::kProtocolVersion},
        proto::JoinLobby{},
        proto::CreateRoom{"111ABCDE", 2, 0},
        proto::JoinRoom{"ABCDE"},
        proto::SetRoomOpen{true},
        proto::Refused{proto::Code::RateLimited, "slow down"},
        proto::RoomList{{{"111ABCDE", 1, 2, true}}, 3, 2, true, {"GONE"}, 9},
        proto::RoomJoined{"ABCDE", 2, 1, 2, false, {1, 2}, "5f0c2a9e7d1b3c44"},
        proto::RoomFailed{false, proto::Code::RoomFull, "full"},
        proto::Redirect{"127.0.0.1", 7351, "ABCDE"},
        proto::Status{"node", 1, 2, 2, "players=2"},
        proto::Call{0,
                    proto::MakeObjectId(1, 1),
                    proto::Target::OthersBuffered,
                    "Initialize",
                    {proto::Value::Int(1), proto::Value::Float(0.5f), proto::Value::Text("name"),
                     proto::Value::Player(1)}},
        proto::Create{0, proto::MakeObjectId(1, 2), "Planets/Planet1", 0, -3, 0, 0},
        proto::Remove{0, proto::MakeObjectId(1, 2)},
        proto::State{0, {{5, {1, 1, 0, 0, 0, 2, 0, 0, 128, 63}}}},
    };
    int n = 0;
    for (auto& m : all) {
        auto bytes = proto::Encode(m);
        // The message type alone names the file, so a second sample of one type would overwrite
        // the first while n still counted both.
        std::string path = std::string(argv[1]) + "/" + proto::TypeName(proto::TypeOf(m)) + ".bin";
        // Binary mode keeps the bytes exact on platforms that translate line ends.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        ++n;
    }
    std::printf("%d seeds written to %s\n", n, argv[1]);
    return 0;
}
