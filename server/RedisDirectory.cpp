// The region's directory in Redis. Keys, under "spinshot:<region>:":
//   node:<node>  = "host\nport\nplayersOnline\nplayersInRooms"           (expires: node time to live)
//   room:<name>  = "node\nhost\nport\nplayers\nmaxPlayers\nopen\nwsPort"  (expires: claim time to live;
//                  wsPort 0: the node takes no WebSocket players; older nodes write six fields)
//   epoch        = a random word set by the first node that finds it missing (never expires)
//   settling     = present for a while after Redis was found to have lost its keys
// A room name is claimed atomically (a script sets the key only if no other node holds it),
// so of two nodes that create the same name at once one wins. Keys expire unless their node
// refreshes them. A node's key lives a few seconds: a node that dies, and its rooms, leave the
// lists within that. A room's name stays claimed much longer, so that a node cut off from
// Redis for a while (a partition, a failover) still holds the names of the rooms it plays
// when it comes back, and no other node meanwhile creates a second room of one name.
//
// The nodes hold the truth of their own rooms; Redis is the shared view. A Redis that comes
// back empty (restarted without its data) is known by its missing epoch: the first node to
// see that sets a new one and a settling key, which refuses every claim for a node time to
// live while each node puts its rooms back; each node that knew the old epoch puts its rooms
// back as soon as it sees the change. With Sentinel, the node asks the Sentinels for the
// primary, checks it is one, asks again every second and follows a failover by itself.
//
// A claim is a lease: a node that could not refresh a name for nearly the claim's life can no
// longer count on it (it may expire, and another node take it), and says so (TakeClaimNews)
// before that can happen; a refresh that keeps it again, or finds it taken, says that too.
//
// Redis is spoken to from a thread of the directory's own, never the relay's: the loop
// queues requests and picks up answers and the region's view without waiting, and a Redis
// that stalls or cannot be reached costs the worker its time-outs, not the rooms their relay.
// The queue runs in order, so a release always follows the claim it undoes.
#include <hiredis/hiredis.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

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
// A claim: refused (-2) by a Redis whose epoch is not the one the node knows, so that no name
// is handed out by a Redis that lost its keys before the node noticed; refused (-1) while the
// region settles after such a loss; otherwise as kKeepClaim.
constexpr const char* kClaim =
    "if redis.call('GET', KEYS[2]) ~= ARGV[4] then return -2 end "
    "if redis.call('EXISTS', KEYS[3]) == 1 then return -1 end "
    "local v = redis.call('GET', KEYS[1]) "
    "if not v or string.sub(v, 1, string.len(ARGV[1])) == ARGV[1] then "
    "redis.call('SET', KEYS[1], ARGV[2], 'EX', ARGV[3]) return 1 end return 0";
// Returns the region's epoch; sets ARGV[1] as the epoch when there is none. When the node
// knew another epoch (ARGV[2] not empty), Redis lost its keys: the region settles for
// ARGV[3] seconds (set only once per loss: NX).
constexpr const char* kEpoch =
    "local e = redis.call('GET', KEYS[1]) "
    "if not e then redis.call('SET', KEYS[1], ARGV[1]) e = ARGV[1] end "
    "if ARGV[2] ~= '' and e ~= ARGV[2] then redis.call('SET', KEYS[2], '1', 'EX', ARGV[3], 'NX') end "
    "return e";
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

DirectoryHealth SharedHealth() {
    DirectoryHealth h;
    h.shared = true;
    return h;
}

class RedisDirectory : public Directory {
  public:
    RedisDirectory(RedisPlace place, std::string region, NodeAddress self)
        : place_(std::move(place)),
          prefix_("spinshot:" + region + ":"),
          self_(std::move(self)),
          ttl_(place_.nodeTtlSeconds),
          claimTtl_(std::max(place_.claimTtlSeconds, place_.nodeTtlSeconds)),
          // The loop looks once a second: a name lapses well before its claim can expire.
          lapseAfter_(std::chrono::seconds(std::max(1, claimTtl_ - 3))) {
        for (auto& s : place_.sentinels) {
            auto colon = s.rfind(':');
            int port = 0;
            if (colon == std::string::npos || colon == 0 || !ToNum(s.substr(colon + 1), port) || port <= 0 ||
                port > 65535)
                throw std::runtime_error("--redis-sentinel wants HOST:PORT[,HOST:PORT...], not '" + s + "'");
            sentinels_.push_back({s.substr(0, colon), port});
        }
        if (!sentinels_.empty() && place_.master.empty())
            throw std::runtime_error("--redis-sentinel needs --redis-master NAME");
        if (sentinels_.empty()) {
            auto colon = place_.address.rfind(':');
            int port = 0;
            if (colon == std::string::npos || !ToNum(place_.address.substr(colon + 1), port) || port <= 0 ||
                port > 65535)
                throw std::runtime_error("--redis wants HOST:PORT, not '" + place_.address + "'");
            fixed_ = {place_.address.substr(0, colon), port};
        }
        // The first connection is made here, before the node serves anyone, so that a wrong
        // address is an error at start and not a node that never joins its region.
        if (!Connect()) {
            throw std::runtime_error(sentinels_.empty()
                                         ? "cannot reach Redis at " + place_.address
                                         : "no Sentinel names a reachable primary '" + place_.master + "'");
        }
        ForgetPreviousLife();
        spdlog::info("node {} uses the room directory at {} (region key prefix '{}')", self_.node, Where(),
                     prefix_);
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
            if (j.kind == Job::RefreshNode) {
                j.report = self;
                return;
            }
        if (jobs_.size() >= kMaxQueued) return;
        jobs_.push_back({Job::RefreshNode, 0, {}, self});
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

    ClaimNews TakeClaimNews() override {
        auto now = Clock::now();
        std::lock_guard lock(mutex_);
        for (auto& [name, at] : keptAt_)
            if (now - at >= lapseAfter_ && lapsed_.insert(name).second) claimNews_.lapsed.push_back(name);
        return std::exchange(claimNews_, {});
    }

    void Leave() override {
        std::unique_lock lock(mutex_);
        jobs_.push_back({Job::LeaveRegion, 0, {}, {}});
        wake_.notify_one();
        // Each Redis call gives up after its time-out, so this is a short wait even when
        // Redis stalls; past it, whatever is left expires by itself.
        wake_.wait_for(lock, std::chrono::seconds(3), [&] { return left_; });
    }

    DirectoryHealth Health() const override {
        std::lock_guard lock(healthMutex_);
        return health_;
    }

  private:
    struct Job {
        enum Kind { Claim, Release, Find, RefreshNode, LeaveRegion } kind;
        std::uint64_t ticket = 0;
        std::string name;
        NodeReport report;
    };
    struct HostPort {
        std::string host;
        int port = 0;
        bool operator==(const HostPort&) const = default;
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

    /// A claim of name was set or kept by a command sent at sent.
    void Kept(const std::string& name, Clock::time_point sent) {
        std::lock_guard lock(mutex_);
        keptAt_[name] = sent;
        if (lapsed_.erase(name)) claimNews_.kept.push_back(name);
    }

    // --- the worker's side: everything below runs on worker_ only ---
    void Work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                // Woken at least every second, so that a failover or a lost Redis is noticed
                // by a node with nothing to ask.
                wake_.wait_for(lock, std::chrono::seconds(1), [&] { return stop_ || !jobs_.empty(); });
                if (stop_) return;
                if (jobs_.empty()) {
                    lock.unlock();
                    Ready();
                    continue;
                }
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
                case Job::RefreshNode:
                    lastReport_ = job.report;
                    DoRefresh(job.report);
                    break;
                case Job::LeaveRegion: {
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
        auto sent = Clock::now();  // the claim lives from no earlier than this
        // The same rules as a refresh: the loop asks only for names it holds no room of and
        // claims nothing twice at once, so a key that names this node is a leftover (a claim
        // Redis carried out after the worker had given up on it, a release that never came)
        // and would otherwise block the name until it expired.
        Reply r(Command({"EVAL", kClaim, "3", prefix_ + "room:" + name, prefix_ + "epoch",
                         prefix_ + "settling", self_.node + "\n", value, std::to_string(claimTtl_), epoch_}));
        if (!r || r.r->type != REDIS_REPLY_INTEGER) return Broken("claim", r), Claim::Unavailable;
        if (r.r->integer == -2) {  // the epoch changed under us: put our rooms back first
            CheckEpoch();
            return Claim::Unavailable;
        }
        if (r.r->integer == -1) return Claim::Unavailable;
        if (r.r->integer == 0) return Claim::Taken;
        mine_.push_back(name);
        Kept(name, sent);
        return Claim::Claimed;
    }

    void DoRelease(const std::string& name) {
        std::erase(mine_, name);
        {
            std::lock_guard lock(mutex_);
            keptAt_.erase(name);
            lapsed_.erase(name);
        }
        if (!Ready()) return;
        Reply r(Command({"EVAL", kDeleteIfOurs, "1", prefix_ + "room:" + name, self_.node + "\n"}));
        if (!r) Broken("release", r);
    }

    std::optional<NodeAddress> DoFind(const std::string& name) {
        if (!Ready()) return std::nullopt;
        Reply r(Command({"GET", prefix_ + "room:" + name}));
        if (!r) return Broken("lookup", r), std::nullopt;
        if (r.r->type != REDIS_REPLY_STRING) return std::nullopt;
        auto f = Split(std::string(r.r->str, r.r->len));
        NodeAddress a;
        // A node without a WebSocket listener may write six fields.
        if (f.size() < 6 || f.size() > 7 || !ToNum(f[2], a.port)) return std::nullopt;
        if (f.size() == 7 && !ToNum(f[6], a.wsPort)) return std::nullopt;
        if (f[0] == self_.node) return std::nullopt;  // ours and gone: a stale key
        // A claim outlives its node: a room whose node is not alive is not there to join.
        Reply alive(Command({"EXISTS", prefix_ + "node:" + f[0]}));
        if (!alive || alive.r->type != REDIS_REPLY_INTEGER) return Broken("lookup", alive), std::nullopt;
        if (alive.r->integer == 0) return std::nullopt;
        a.node = f[0];
        a.host = f[1];
        return a;
    }

    void DoRefresh(const NodeReport& self) {
        if (!Ready()) return;
        // One round trip for this node's own keys.
        std::size_t sent = 0;
        auto started = Clock::now();
        Append({"SET", prefix_ + "node:" + self_.node,
                self_.host + "\n" + std::to_string(self_.port) + "\n" + std::to_string(self.playersOnline) +
                    "\n" + std::to_string(self.playersInRooms),
                "EX", std::to_string(ttl_)});
        ++sent;
        for (auto& room : self.rooms) {
            Append({"EVAL", kKeepClaim, "1", prefix_ + "room:" + room.name, self_.node + "\n",
                    RoomValue(room), std::to_string(claimTtl_)});
            ++sent;
        }
        for (std::size_t k = 0; k < sent; ++k) {
            void* p = nullptr;
            if (redisGetReply(ctx_, &p) != REDIS_OK) {
                Reply none(nullptr);
                return Broken("refresh", none);
            }
            Reply r(p);
            if (k == 0 && !r) return Broken("refresh", r);
            if (k == 0 || !r || r.r->type != REDIS_REPLY_INTEGER) continue;
            const std::string& name = self.rooms[k - 1].name;
            if (r.r->integer == 1) {
                Kept(name, started);
                continue;
            }
            std::lock_guard lock(mutex_);
            // Told once: the loop leaves the name out of its next reports.
            if (keptAt_.erase(name) + lapsed_.erase(name) == 0) continue;
            spdlog::warn("room '{}': its name expired in the directory and another node claimed it", name);
            claimNews_.lost.push_back(name);
        }
        Took(started, true);
        RegionView view;
        std::unordered_set<std::string> alive;
        for (auto& [node, v] : ScanValues(prefix_ + "node:*")) {
            auto f = Split(v);
            std::uint32_t online = 0, inRooms = 0;
            if (f.size() != 4 || !ToNum(f[2], online) || !ToNum(f[3], inRooms)) continue;
            alive.insert(node);
            if (node == self_.node) continue;
            view.playersOnline += online;
            view.playersInRooms += inRooms;
        }
        if (!ctx_) return;
        std::unordered_set<std::string> held;
        for (auto& r : self.rooms) held.insert(r.name);
        std::vector<std::string> stale;
        for (auto& [name, v] : ScanValues(prefix_ + "room:*")) {
            auto f = Split(v);
            proto::RoomInfo info;
            info.name = name;
            int open = 0;
            // A name of ours that names no room of ours (its release was lost with the
            // connection) would be listed as a live room by the others until it expired.
            if (f.size() >= 6 && f[0] == self_.node && !held.count(name) &&
                std::find(mine_.begin(), mine_.end(), name) == mine_.end())
                stale.push_back(name);
            if (f.size() < 6 || f.size() > 7 || f[0] == self_.node || !alive.count(f[0])) continue;
            if (!ToNum(f[3], info.players) || !ToNum(f[4], info.maxPlayers) || !ToNum(f[5], open)) continue;
            info.open = open != 0;
            view.rooms.push_back(std::move(info));
        }
        for (auto& name : stale) {
            if (!ctx_) return;
            Reply r(Command({"EVAL", kDeleteIfOurs, "1", prefix_ + "room:" + name, self_.node + "\n"}));
            if (r && r.r->type == REDIS_REPLY_INTEGER && r.r->integer == 1)
                spdlog::info("room directory: released '{}', whose release had been lost", name);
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

    /// A node that starts holds no room yet: the claims of an earlier run under its name (it
    /// was killed, or lost its Redis while it stopped) are released at once.
    void ForgetPreviousLife() {
        std::size_t n = 0;
        for (auto& [name, v] : ScanValues(prefix_ + "room:*")) {
            if (v.rfind(self_.node + "\n", 0) != 0) continue;
            Reply r(Command({"EVAL", kDeleteIfOurs, "1", prefix_ + "room:" + name, self_.node + "\n"}));
            n += r && r.r->type == REDIS_REPLY_INTEGER ? std::size_t(r.r->integer) : 0;
        }
        if (n) spdlog::info("node {} released {} room names of its previous run", self_.node, n);
    }

  private:
    // --- connection ---
    std::string Where() const { return current_.host + ":" + std::to_string(current_.port); }

    redisContext* Open(const HostPort& at) {
        timeval tv{0, 500000};
        auto* ctx = redisConnectWithTimeout(at.host.c_str(), at.port, tv);
        if (!ctx || ctx->err) {
            if (ctx) redisFree(ctx);
            return nullptr;
        }
        redisSetTimeout(ctx, tv);
        return ctx;
    }

    /// The primary as the first Sentinel that answers names it.
    std::optional<HostPort> AskSentinels() {
        for (std::size_t k = 0; k < sentinels_.size(); ++k) {
            auto& s = sentinels_[(sentinelAt_ + k) % sentinels_.size()];
            auto* ctx = Open(s);
            if (!ctx) continue;
            auto* p = redisCommand(ctx, "SENTINEL get-master-addr-by-name %s", place_.master.c_str());
            Reply r(p);
            std::optional<HostPort> at;
            int port = 0;
            if (r && r.r->type == REDIS_REPLY_ARRAY && r.r->elements == 2 &&
                r.r->element[0]->type == REDIS_REPLY_STRING && r.r->element[1]->type == REDIS_REPLY_STRING &&
                ToNum(std::string(r.r->element[1]->str, r.r->element[1]->len), port))
                at = HostPort{std::string(r.r->element[0]->str, r.r->element[0]->len), port};
            redisFree(ctx);
            if (at) {
                sentinelAt_ = (sentinelAt_ + k) % sentinels_.size();
                return at;
            }
        }
        return std::nullopt;
    }

    bool Connect() {
        std::optional<HostPort> at = sentinels_.empty() ? std::optional(fixed_) : AskSentinels();
        if (!at) return false;
        auto started = Clock::now();
        ctx_ = Open(*at);
        if (!ctx_) return Took(started, false), false;
        if (!place_.password.empty()) {
            Reply auth(redisCommand(ctx_, "AUTH %b", place_.password.data(), place_.password.size()));
            if (!auth || auth.r->type == REDIS_REPLY_ERROR) {
                spdlog::error("room directory: Redis refused the password (at {}:{})", at->host, at->port);
                redisFree(ctx_);
                ctx_ = nullptr;
                return Took(started, false), false;
            }
        }
        if (!sentinels_.empty()) {
            // A Sentinel's word may be old: write only to a Redis that says it is the primary.
            Reply role(redisCommand(ctx_, "ROLE"));
            if (!role || role.r->type != REDIS_REPLY_ARRAY || role.r->elements < 1 ||
                role.r->element[0]->type != REDIS_REPLY_STRING ||
                std::string(role.r->element[0]->str, role.r->element[0]->len) != "master") {
                redisFree(ctx_);
                ctx_ = nullptr;
                return Took(started, false), false;
            }
        }
        Took(started, true);
        if (!current_.host.empty() && !(current_ == *at)) {
            spdlog::warn("room directory: following the primary '{}' to {}:{}", place_.master, at->host,
                         at->port);
            std::lock_guard lock(healthMutex_);
            ++health_.failovers;
        }
        current_ = *at;
        {
            std::lock_guard lock(healthMutex_);
            health_.primary = Where();
        }
        lastSentinelAsk_ = Clock::now();
        CheckEpoch();
        return ctx_ != nullptr;
    }

    /// Reads the region's epoch; when it is not the one this node knew, Redis lost its keys
    /// and this node's rooms go back at once.
    void CheckEpoch() {
        if (!ctx_) return;
        if (newEpoch_.empty()) {
            std::random_device rd;
            newEpoch_ = std::to_string(rd()) + std::to_string(rd()) + "-" + self_.node;
        }
        Reply r(Command({"EVAL", kEpoch, "2", prefix_ + "epoch", prefix_ + "settling", newEpoch_, epoch_,
                         std::to_string(ttl_)}));
        if (!r || r.r->type != REDIS_REPLY_STRING) return Broken("epoch", r);
        std::string e(r.r->str, r.r->len);
        bool lost = !epoch_.empty() && e != epoch_;
        epoch_ = e;
        newEpoch_.clear();
        if (!lost) return;
        spdlog::warn("room directory at {} lost its keys (restarted empty?): putting {} rooms back", Where(),
                     lastReport_.rooms.size());
        {
            std::lock_guard lock(healthMutex_);
            ++health_.restores;
        }
        DoRefresh(lastReport_);
    }

    bool Ready() {
        auto now = Clock::now();
        if (ctx_) {
            // With Sentinel, ask every second who the primary is: a failover is followed even
            // while the old primary still answers (it was cut off, or it came back a replica).
            if (sentinels_.empty() || now - lastSentinelAsk_ < std::chrono::seconds(1)) return true;
            lastSentinelAsk_ = now;
            auto at = AskSentinels();
            if (!at || *at == current_) return true;
            redisFree(ctx_);
            ctx_ = nullptr;
            lastTry_ = {};
        }
        if (now - lastTry_ < std::chrono::seconds(1)) return false;
        lastTry_ = now;
        if (!Connect()) return false;
        spdlog::info("room directory at {} reachable again", Where());
        return true;
    }
    void Broken(const char* what, const Reply& reply) {
        bool error = reply.r && reply.r->type == REDIS_REPLY_ERROR;
        std::string why = ctx_ && ctx_->err ? ctx_->errstr
                          : error           ? std::string(reply.r->str, reply.r->len)
                                            : "no reply";
        spdlog::warn("room directory {}: {}", what, why);
        {
            std::lock_guard lock(healthMutex_);
            health_.reachable = false;
        }
        // A broken connection, or a Redis that no longer takes writes here (a primary that
        // was demoted, one still loading): let go and find the primary again.
        bool demoted = error && (why.rfind("READONLY", 0) == 0 || why.rfind("LOADING", 0) == 0 ||
                                 why.rfind("MASTERDOWN", 0) == 0);
        if (ctx_ && (ctx_->err || demoted)) {
            redisFree(ctx_);
            ctx_ = nullptr;
            lastTry_ = demoted ? Clock::time_point{} : Clock::now();
        }
    }
    /// Counts one round trip that began at started.
    void Took(Clock::time_point started, bool ok) {
        double s = std::chrono::duration<double>(Clock::now() - started).count();
        std::lock_guard lock(healthMutex_);
        ++health_.requests;
        if (!ok) ++health_.failures;
        health_.reachable = ok;
        std::size_t b = 0;
        while (b < DirectoryHealth::kBounds.size() && s > DirectoryHealth::kBounds[b]) ++b;
        ++health_.latency[b];
        health_.latencySum += s;
    }
    void* Command(const std::vector<std::string>& args) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lens;
        for (auto& a : args) {
            argv.push_back(a.c_str());
            lens.push_back(a.size());
        }
        auto started = Clock::now();
        void* r = redisCommandArgv(ctx_, int(argv.size()), argv.data(), lens.data());
        Took(started, r != nullptr);
        return r;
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
            if (!r || r.r->type != REDIS_REPLY_ARRAY || r.r->elements != 2) return Broken("scan", r), out;
            cursor.assign(r.r->element[0]->str, r.r->element[0]->len);
            auto* arr = r.r->element[1];
            for (std::size_t k = 0; k < arr->elements; ++k)
                keys.emplace_back(arr->element[k]->str, arr->element[k]->len);
        } while (cursor != "0" && keys.size() < 100000);
        if (keys.empty()) return out;
        std::vector<std::string> args{"MGET"};
        args.insert(args.end(), keys.begin(), keys.end());
        Reply r(Command(args));
        if (!r || r.r->type != REDIS_REPLY_ARRAY) return Broken("mget", r), out;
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
    RedisPlace place_;
    std::string prefix_;
    NodeAddress self_;
    int ttl_, claimTtl_;
    Clock::duration lapseAfter_;
    std::vector<HostPort> sentinels_;
    HostPort fixed_;

    // Shared, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<Answer> answers_;
    std::optional<RegionView> freshRegion_;
    bool stop_ = false, left_ = false;
    // The names this node holds, with when their claim was last set or kept, and those of them
    // told lapsed.
    std::unordered_map<std::string, Clock::time_point> keptAt_;
    std::unordered_set<std::string> lapsed_;
    ClaimNews claimNews_;
    std::atomic<bool> news_{false};  // answers or a region view wait: the loop's check costs no lock
    mutable std::mutex healthMutex_;
    DirectoryHealth health_ = SharedHealth();

    // The worker's (and the constructor's, before the worker starts).
    redisContext* ctx_ = nullptr;
    HostPort current_;
    std::size_t sentinelAt_ = 0;
    Clock::time_point lastTry_{}, lastSentinelAsk_{};
    std::vector<std::string> mine_;
    std::string epoch_, newEpoch_;
    NodeReport lastReport_;

    // The loop's.
    RegionView region_;

    std::thread worker_;  // last: started once everything above exists
};

}  // namespace

std::unique_ptr<Directory> MakeRedisDirectory(const RedisPlace& place, const std::string& region,
                                              const NodeAddress& self) {
    return std::make_unique<RedisDirectory>(place, region, self);
}

std::unique_ptr<Directory> MakeRedisDirectory(const std::string& hostPort, const std::string& region,
                                              const NodeAddress& self, int ttlSeconds) {
    RedisPlace place;
    place.address = hostPort;
    place.nodeTtlSeconds = ttlSeconds;
    return MakeRedisDirectory(place, region, self);
}

}  // namespace server
