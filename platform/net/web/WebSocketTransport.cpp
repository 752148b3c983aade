// The page's transport: a WebSocket to the room service's WebSocket port, through the
// browser's own WebSocket (emscripten's <emscripten/websocket.h>). One protocol message per
// binary frame; both channels travel on the one ordered stream (the service drops stale state
// on its side when the page falls behind). The browser calls back between frames; what it
// reports is queued and handed out by Poll, in order, as the ENet transport does.
//
// The service closes a connection it refuses with code 4000 + the protocol's refusal code, so
// the disconnect carries the same code as an ENet disconnect does.
#include "platform/net/web/WebSocketTransport.h"

#include <emscripten/emscripten.h>
#include <emscripten/websocket.h>

#include <algorithm>

#include "protocol/Protocol.h"

namespace platform::net {

namespace {

class WebSocketTransport final : public Transport {
  public:
    ~WebSocketTransport() override { Close(); }

    bool Open(const std::string& host, std::uint16_t port, std::string& error) override {
        Close();
        if (!emscripten_websocket_is_supported()) {
            error = "this browser has no WebSocket";
            return false;
        }
        if (host.empty() || host.find_first_of("/ ?#") != std::string::npos) {
            error = "unknown host '" + host + "'";
            return false;
        }
        // A page loaded over https may only open wss:// (a proxy in front of the service).
        bool secure = emscripten_run_script_int("location.protocol === 'https:' ? 1 : 0") != 0;
        bool ipv6 = host.find(':') != std::string::npos && host.front() != '[';
        std::string url = std::string(secure ? "wss://" : "ws://") + (ipv6 ? "[" + host + "]" : host) + ":" +
                          std::to_string(port) + "/";
        EmscriptenWebSocketCreateAttributes attrs;
        emscripten_websocket_init_create_attributes(&attrs);
        attrs.url = url.c_str();
        attrs.protocols = nullptr;
        attrs.createOnMainThread = EM_TRUE;
        EMSCRIPTEN_WEBSOCKET_T ws = emscripten_websocket_new(&attrs);
        if (ws <= 0) {
            error = "cannot open a WebSocket to " + url;
            return false;
        }
        socket_ = ws;
        emscripten_websocket_set_onopen_callback(ws, this, &WebSocketTransport::OnOpen);
        emscripten_websocket_set_onmessage_callback(ws, this, &WebSocketTransport::OnMessage);
        emscripten_websocket_set_onerror_callback(ws, this, &WebSocketTransport::OnError);
        emscripten_websocket_set_onclose_callback(ws, this, &WebSocketTransport::OnClosed);
        return true;
    }

    void Close() override {
        if (socket_ > 0) {
            // What was sent still goes out; nothing more is reported (the handlers go with it).
            if (connected_) emscripten_websocket_close(socket_, 1000, "bye");
            emscripten_websocket_delete(socket_);
        }
        socket_ = 0;
        connected_ = false;
        events_.clear();
    }

    bool IsOpen() const override { return socket_ > 0; }
    bool IsConnected() const override { return connected_; }

    void Send(std::span<const std::uint8_t> bytes, std::uint8_t) override {
        if (socket_ <= 0 || !connected_) return;
        emscripten_websocket_send_binary(socket_, const_cast<std::uint8_t*>(bytes.data()),
                                         std::uint32_t(bytes.size()));
    }

    void Poll(std::vector<TransportEvent>& out) override {
        for (auto& e : events_) {
            bool gone = e.kind == TransportEvent::Kind::Disconnected;
            out.push_back(std::move(e));
            if (gone) break;
        }
        bool gone =
            !events_.empty() && std::any_of(events_.begin(), events_.end(), [](const TransportEvent& e) {
                return e.kind == TransportEvent::Kind::Disconnected;
            });
        events_.clear();
        if (gone && socket_ > 0) {
            emscripten_websocket_delete(socket_);
            socket_ = 0;
        }
    }

    std::uint32_t RoundTripMs() const override { return 0; }

  private:
    static EM_BOOL OnOpen(int, const EmscriptenWebSocketOpenEvent*, void* self) {
        auto* t = static_cast<WebSocketTransport*>(self);
        t->connected_ = true;
        t->events_.push_back({TransportEvent::Kind::Connected, {}, 0, 0});
        return EM_TRUE;
    }
    static EM_BOOL OnMessage(int, const EmscriptenWebSocketMessageEvent* e, void* self) {
        auto* t = static_cast<WebSocketTransport*>(self);
        if (e->isText) return EM_TRUE;  // the service sends binary frames only
        TransportEvent ev{TransportEvent::Kind::Received, {e->data, e->data + e->numBytes}, 0, 0};
        // State travels on the stream channel, as it came in over ENet.
        ev.channel = !ev.bytes.empty() && ev.bytes[0] == proto::kStateType ? proto::kStreamChannel
                                                                           : proto::kReliableChannel;
        t->events_.push_back(std::move(ev));
        return EM_TRUE;
    }
    static EM_BOOL OnError(int, const EmscriptenWebSocketErrorEvent*, void*) {
        return EM_TRUE;  // a close follows
    }
    static EM_BOOL OnClosed(int, const EmscriptenWebSocketCloseEvent* e, void* self) {
        auto* t = static_cast<WebSocketTransport*>(self);
        t->connected_ = false;
        std::uint32_t code = e->code >= 4000 && e->code < 5000 ? std::uint32_t(e->code - 4000) : 0;
        t->events_.push_back({TransportEvent::Kind::Disconnected, {}, 0, code});
        return EM_TRUE;
    }

    EMSCRIPTEN_WEBSOCKET_T socket_ = 0;
    bool connected_ = false;
    std::vector<TransportEvent> events_;
};

}  // namespace

std::unique_ptr<Transport> MakeWebSocketTransport() { return std::make_unique<WebSocketTransport>(); }

}  // namespace platform::net
