// The region's directory in Redis. Keys, under "spinshot:<region>:":
//   node:<node>  = "host\nport\nplayersOnline\nplayersInRooms"           (expires)
//   room:<name>  = "node\nhost\nport\nplayers\nmaxPlayers\nopen\nwsPort"  (expires; wsPort 0: none)
// A room name is claimed atomically (a script sets the key only if no other node holds it),
// so of two nodes that create the same name at once one wins. Keys expire unless their node refreshes them,
// so a node that dies leaves the directory within the time to live; the other nodes never need to notice it.
//
// Redis is spoken to from a thread of the directory's own, never the relay's: the loop
// queues requests and picks up answers and the region's view without waiting, and a Redis
// that stalls or cannot be reached costs the worker its time-outs, not the rooms their relay.
// The queue runs in order, so a release always follows the claim it undoes.
#include <hiredis/hiredis.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "server/Directory.h"

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

// Rewrites a room's key while it names this node (its value starts with "node\n"), and
// takes it back when it has expired: a node that stalled past the time to live still holds
// the room, and a name left free would let another node create a second room of that name.
// Returns 0 only when another node has claimed the name meanwhile.
constexpr const char* kKeepClaim =
    "local v = redis.call('GET', KEYS[1]) "
    "if not v or string.sub(v, 1, string.len(ARGV[1])) == ARGV[1] then "
    "redis.call('SET', KEYS[1], ARGV[2], 'EX', ARGV[3]) return 1 end return 0";
constexpr const char* kDeleteIfOurs =
    "local v = redis.call('GET', KEYS[1]) "
    "if v and string.sub(v, 1, string.len(ARGV[1])) == ARGV[1] then "
    "return redis.call('DEL', KEYS[1]) end return 0";

struct Reply {
    redisReply* r = nullptr;
    explicit Reply(void* p) : r(static_cast<redisReply*>(p)) {}
    ~Reply() {
        if (r) freeReplyObject(r);
    }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    explicit operator bool() const { return r && r->type != REDIS_REPLY_ERROR; }
};

std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        auto nl = s.find('\n', start);
        out.push_back(s.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

template <class T>
bool ToNum(const std::string& s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Requests queued while Redis does not keep up; past this a request is answered at once as
// if Redis were unavailable (a claim or lookup) or dropped (a release: its key expires).
constexpr std::size_t kMaxQueued = 10000;

class RedisDirectory : public Directory {
  public:
    RedisDirectory(std::string host, int port, std::string region, NodeAddress self, int ttl)
        : host_(std::move(host)),
          port_(port),
          prefix_("spinshot:" + region + ":"),
          self_(std::move(self)),
          ttl_(ttl) {
        // The first connection is made here, before the node serves anyone, so that a wrong
        // address is an error at start and not a node that never joins its region.
        if (!Connect())
            throw std::runtime_error("cannot reach Redis at " + host_ + ":" + std::to_string(port_));
        spdlog::info("node {} uses the room directory at {}:{} (region key prefix '{}')", self_.node, host_,
                     port_, prefix_);
        worker_ = std::thread([this] { Work(); });
    }
    ~RedisDirectory() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        worker_.join();
        if (ctx_) redisFree(ctx_);
    }

    void ClaimRoom(std::uint64_t ticket, const std::string& name) override {
        Queue({Job::Claim, ticket, name, {}});
    }
    void ReleaseRoom(const std::string& name) override { Queue({Job::Release, 0, name, {}}); }
    void FindRoom(std::uint64_t ticket, const std::string& name) override {
        Queue({Job::Find, ticket, name, {}});
    }
    void Refresh(const NodeReport& self) override {
        std::lock_guard lock(mutex_);
        // One report waiting is enough: a newer one takes its place in the queue. Its place
        // is safe: the jobs after it were asked before the newer report was made, and none of
        // them adds a room to it (a claim's room exists only once its answer came back).
        for (auto& j : jobs_)
            if (j.kind == Job::Refresh) {
                j.report = self;
                return;
            }
        if (jobs_.size() >= kMaxQueued) return;
        jobs_.push_back({Job::Refresh, 0, {}, self});
        wake_.notify_one();
    }

    bool TakeAnswers(std::vector<Answer>& out) override {
        if (!news_.load(std::memory_order_acquire)) return false;
        std::lock_guard lock(mutex_);
        news_.store(false, std::memory_order_relaxed);
        out.insert(out.end(), answers_.begin(), answers_.end());
        answers_.clear();
        if (!freshRegion_) return false;
        bool changed = freshRegion_->rooms != region_.rooms;
        region_ = std::move(*freshRegion_);
        freshRegion_.reset();
        return changed;
    }

    const RegionView& Region() const override { return region_; }

    void Leave() override {
        std::unique_lock lock(mutex_);
        jobs_.push_back({Job::Leave, 0, {}, {}});
        wake_.notify_one();
        // Each Redis call gives up after its time-out, so this is a short wait even when
        // Redis stalls; past it, whatever is left expires by itself.
        wake_.wait_for(lock, std::chrono::seconds(3), [&] { return left_; });
    }

  private:
    struct Job {
        enum Kind { Claim, Release, Find, Refresh, Leave } kind;
        std::uint64_t ticket = 0;
        std::string name;
        NodeReport report;
    };

    // --- the loop's side ---
    void Queue(Job job) {
        std::lock_guard lock(mutex_);
        if (jobs_.size() >= kMaxQueued) {
            if (job.kind == Job::Claim || job.kind == Job::Find)
                Answered({job.ticket, Claim::Unavailable, {}});
            return;
        }
        jobs_.push_back(std::move(job));
        wake_.notify_one();
    }
    /// Called with mutex_ held.
    void Answered(Answer a) {
        answers_.push_back(std::move(a));
        news_.store(true, std::memory_order_release);
    }

    // --- the worker's side: everything below runs on worker_ only ---
    void Work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
                if (stop_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            switch (job.kind) {
                case Job::Claim: {
                    auto claim = DoClaim(job.name);
                    std::lock_guard lock(mutex_);
                    Answered({job.ticket, claim, {}});
                    break;
                }
                case Job::Find: {
                    auto where = DoFind(job.name);
                    std::lock_guard lock(mutex_);
                    Answered({job.ticket, Claim::Unavailable, std::move(where)});
                    break;
                }
                case Job::Release:
                    DoRelease(job.name);
                    break;
                case Job::Refresh:
                    DoRefresh(job.report);
                    break;
                case Job::Leave: {
                    DoLeave();
                    std::lock_guard lock(mutex_);
                    left_ = true;
                    wake_.notify_all();
                    break;
                }
            }
        }
    }

    Claim DoClaim(const std::string& name) {
        if (!Ready()) return Claim::Unavailable;
        auto value = RoomValue({name, 1, 0, true});
        // The same script as a refresh: the loop asks only for names it holds no room of and
        // claims nothing twice at once, so a key that names this node is a leftover (a claim
        // Redis carried out after the worker had given up on it, a release that never came)
        // and would otherwise block the name until it expired.
        Reply r(Command({"EVAL", kKeepClaim, "1", prefix_ + "room:" + name, self_.node + "\n", value,
                         std::to_string(ttl_)}));
        if (!r || r.r->type != REDIS_REPLY_INTEGER) return Broken("claim"), Claim::Unavailable;
        if (r.r->integer == 0) return Claim::Taken;
        mine_.push_back(name);
        return Claim::Claimed;
    }

    void DoRelease(const std::string& name) {
        std::erase(mine_, name);
        if (!Ready()) return;
        Reply r(Command({"EVAL", kDeleteIfOurs, "1", prefix_ + "room:" + name, self_.node + "\n"}));
        if (!r) Broken("release");
    }

    std::optional<NodeAddress> DoFind(const std::string& name) {
        if (!Ready()) return std::nullopt;
        Reply r(Command({"GET", prefix_ + "room:" + name}));
        if (!r) return Broken("lookup"), std::nullopt;
        if (r.r->type != REDIS_REPLY_STRING) return std::nullopt;
        auto f = Split(std::string(r.r->str, r.r->len));
        NodeAddress a;
        // A node without a WebSocket listener may write six fields.
        if (f.size() < 6 || f.size() > 7 || !ToNum(f[2], a.port)) return std::nullopt;
        if (f.size() == 7 && !ToNum(f[6], a.wsPort)) return std::nullopt;
        if (f[0] == self_.node) return std::nullopt;  // ours and gone: a stale key
        a.node = f[0];
        a.host = f[1];
        return a;
    }

    void DoRefresh(const NodeReport& self) {
        if (!Ready()) return;
        // One round trip for this node's own keys.
        std::size_t sent = 0;
        Append({"SET", prefix_ + "node:" + self_.node,
                self_.host + "\n" + std::to_string(self_.port) + "\n" + std::to_string(self.playersOnline) +
                    "\n" + std::to_string(self.playersInRooms),
                "EX", std::to_string(ttl_)});
        ++sent;
        for (auto& room : self.rooms) {
            Append({"EVAL", kKeepClaim, "1", prefix_ + "room:" + room.name, self_.node + "\n",
                    RoomValue(room), std::to_string(ttl_)});
            ++sent;
        }
        for (std::size_t k = 0; k < sent; ++k) {
            void* p = nullptr;
            if (redisGetReply(ctx_, &p) != REDIS_OK) return Broken("refresh");
            Reply r(p);
            if (k > 0 && r && r.r->type == REDIS_REPLY_INTEGER && r.r->integer == 0)
                spdlog::warn("room '{}': its name expired in the directory and another node claimed it",
                             self.rooms[k - 1].name);
        }
        RegionView view;
        for (auto& [name, v] : ScanValues(prefix_ + "room:*")) {
            auto f = Split(v);
            proto::RoomInfo info;
            info.name = name;
            int open = 0;
            if (f.size() < 6 || f.size() > 7 || f[0] == self_.node) continue;
            if (!ToNum(f[3], info.players) || !ToNum(f[4], info.maxPlayers) || !ToNum(f[5], open)) continue;
            info.open = open != 0;
            view.rooms.push_back(std::move(info));
        }
        if (!ctx_) return;
        for (auto& [node, v] : ScanValues(prefix_ + "node:*")) {
            auto f = Split(v);
            std::uint32_t online = 0, inRooms = 0;
            if (node == self_.node || f.size() != 4 || !ToNum(f[2], online) || !ToNum(f[3], inRooms))
                continue;
            view.playersOnline += online;
            view.playersInRooms += inRooms;
        }
        if (!ctx_) return;
        std::lock_guard lock(mutex_);
        freshRegion_ = std::move(view);
        news_.store(true, std::memory_order_release);
    }

    void DoLeave() {
        if (!Ready()) return;
        for (auto names = mine_; auto& n : names) DoRelease(n);
        if (!ctx_) return;  // the connection broke while releasing; the node key expires by itself
        Reply r(Command({"DEL", prefix_ + "node:" + self_.node}));
        spdlog::info("node {} left the room directory", self_.node);
    }

  private:
    // --- connection ---
    bool Connect() {
        timeval tv{0, 500000};
        ctx_ = redisConnectWithTimeout(host_.c_str(), port_, tv);
        if (!ctx_ || ctx_->err) {
            if (ctx_) redisFree(ctx_);
            ctx_ = nullptr;
            return false;
        }
        redisSetTimeout(ctx_, tv);
        return true;
    }
    bool Ready() {
        if (ctx_) return true;
        auto now = Clock::now();
        if (now - lastTry_ < std::chrono::seconds(2)) return false;
        lastTry_ = now;
        if (!Connect()) return false;
        spdlog::info("room directory at {}:{} reachable again", host_, port_);
        return true;
    }
    void Broken(const char* what) {
        spdlog::warn("room directory {}: {}", what, ctx_ && ctx_->err ? ctx_->errstr : "error reply");
        if (ctx_ && ctx_->err) {
            redisFree(ctx_);
            ctx_ = nullptr;
            lastTry_ = Clock::now();
        }
    }
    void* Command(const std::vector<std::string>& args) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lens;
        for (auto& a : args) {
            argv.push_back(a.c_str());
            lens.push_back(a.size());
        }
        return redisCommandArgv(ctx_, int(argv.size()), argv.data(), lens.data());
    }
    void Append(const std::vector<std::string>& args) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lens;
        for (auto& a : args) {
            argv.push_back(a.c_str());
            lens.push_back(a.size());
        }
        redisAppendCommandArgv(ctx_, int(argv.size()), argv.data(), lens.data());
    }

    /// Every key matching pattern (a prefix and '*'), as the key's text after the prefix
    /// and the key's value.
    std::vector<std::pair<std::string, std::string>> ScanValues(const std::string& pattern) {
        std::vector<std::pair<std::string, std::string>> out;
        std::vector<std::string> keys;
        std::string cursor = "0";
        do {
            Reply r(Command({"SCAN", cursor, "MATCH", pattern, "COUNT", "1000"}));
            if (!r || r.r->type != REDIS_REPLY_ARRAY || r.r->elements != 2) return Broken("scan"), out;
            cursor.assign(r.r->element[0]->str, r.r->element[0]->len);
            auto* arr = r.r->element[1];
            for (std::size_t k = 0; k < arr->elements; ++k)
                keys.emplace_back(arr->element[k]->str, arr->element[k]->len);
        } while (cursor != "0" && keys.size() < 100000);
        if (keys.empty()) return out;
        std::vector<std::string> args{"MGET"};
        args.insert(args.end(), keys.begin(), keys.end());
        Reply r(Command(args));
        if (!r || r.r->type != REDIS_REPLY_ARRAY) return Broken("mget"), out;
        std::size_t skip = pattern.size() - 1;
        for (std::size_t k = 0; k < r.r->elements && k < keys.size(); ++k) {
            auto* e = r.r->element[k];
            if (e->type != REDIS_REPLY_STRING) continue;  // expired between SCAN and MGET
            out.emplace_back(keys[k].substr(skip), std::string(e->str, e->len));
        }
        return out;
    }

    std::string RoomValue(const proto::RoomInfo& r) const {
        return self_.node + "\n" + self_.host + "\n" + std::to_string(self_.port) + "\n" +
               std::to_string(r.players) + "\n" + std::to_string(r.maxPlayers) + "\n" + (r.open ? "1" : "0") +
               "\n" + std::to_string(self_.wsPort);
    }

    // Set once, read by both sides.
    std::string host_;
    int port_;
    std::string prefix_;
    NodeAddress self_;
    int ttl_;

    // Shared, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<Answer> answers_;
    std::optional<RegionView> freshRegion_;
    bool stop_ = false, left_ = false;
    std::atomic<bool> news_{false};  // answers or a region view wait: the loop's check costs no lock

    // The worker's.
    redisContext* ctx_ = nullptr;
    Clock::time_point lastTry_{};
    std::vector<std::string> mine_;

    // The loop's.
    RegionView region_;

    std::thread worker_;  // last: started once everything above exists
};

}  // namespace

std::unique_ptr<Directory> MakeRedisDirectory(const std::string& hostPort, const std::string& region,
                                              const NodeAddress& self, int ttlSeconds) {
    auto colon = hostPort.rfind(':');
    int port = 0;
    if (colon == std::string::npos || !ToNum(hostPort.substr(colon + 1), port) || port <= 0 || port > 65535)
        throw std::runtime_error("--redis wants HOST:PORT, not '" + hostPort + "'");
    return std::make_unique<RedisDirectory>(hostPort.substr(0, colon), port, region, self, ttlSeconds);
}

}  // namespace server
