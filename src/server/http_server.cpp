/*
 * Serves HTTPS requests, one request per connection. An acceptor running on its own strand counts
 * each connection against global and per-address limits and hands it to a Session. The Session
 * does the TLS handshake and reads the head within a byte limit, routes by method and path, and
 * reads the body into a CappedBody. The endpoint then runs on the worker pool, and the reply is
 * written back on the session's strand before the TLS shutdown and close. Create, Bind and Serve
 * are called in that order; Serve blocks until Stop has closed the acceptor and the open
 * connections have finished.
 */
#include "server/http_server.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <fmt/format.h>

#include "server/query_string.h"
#include "server/request_log.h"
#include "server/request_parts.h"
#include "wire/multipart.h"

namespace vintu::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// How much of a request head is read, and how much of a body past its
// route's limit is read and dropped before the 413.
constexpr size_t kMaxHeadBytes = 8 * 1024;
// A declared length above cap + kDrainLimit is refused as soon as the head arrives. A body between
// cap and cap + kDrainLimit is read and dropped before the 413 is sent.
constexpr size_t kDrainLimit = 1024 * 1024;
// How long a closed connection waits for the client's TLS close_notify.
constexpr std::chrono::seconds kShutdownTimeout{1};

// A request body kept up to a cap: bytes past it are counted, not kept.
struct CappedBody {
  // data keeps at most cap bytes, while received counts every byte read. OnBody compares received
  // with cap to tell an over-long body.
  struct value_type {
    std::string data;
    size_t cap = 0;
    size_t received = 0;
  };

  // Implements Beast's body reader interface. The declared length passed to init is ignored,
  // because the parser's body_limit bounds the read.
  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    void init(const boost::optional<std::uint64_t>&, beast::error_code& ec) { ec = {}; }

    template <class ConstBufferSequence>
    size_t put(const ConstBufferSequence& buffers, beast::error_code& ec) {
      size_t n = 0;
      for (auto b : beast::buffers_range_ref(buffers)) {
        const char* data = static_cast<const char*>(b.data());
        body_.received += b.size();
        if (body_.data.size() < body_.cap) {
          body_.data.append(data, std::min(b.size(), body_.cap - body_.data.size()));
        }
        n += b.size();
      }
      ec = {};
      return n;
    }

    void finish(beast::error_code& ec) { ec = {}; }

   private:
    value_type& body_;
  };
};

// What a route does with a request that has arrived whole.
enum class Route { kNone, kRegister, kUpdate, kChangeKey, kCalendarPage, kCalendarUpload, kCalendarWait };

// Paths must match exactly, with no query and no trailing slash. Any other method or path gives
// kNone.
Route RouteOf(http::verb method, std::string_view path) {
  if (method == http::verb::post) {
    if (path == "/register") return Route::kRegister;
    if (path == "/update") return Route::kUpdate;
    if (path == "/change_key") return Route::kChangeKey;
    if (path == "/calendar") return Route::kCalendarUpload;
  } else if (method == http::verb::get) {
    if (path == "/calendar") return Route::kCalendarPage;
    if (path == "/calendar_wait") return Route::kCalendarWait;
  }
  return Route::kNone;
}

// A request as the endpoints take it.
struct Request {
  Route route = Route::kNone;
  std::string query;
  std::string content_type;
  // The raw body, already limited to its route's cap.
  std::string body;
};

// Runs on a worker thread. kNone never arrives here, because OnHead answers it with 404 before any
// body is read. The signed query is parsed only for the calendar routes.
Reply Dispatch(const EndpointContext& ctx, const Request& r) {
  // One clock reading per request, passed to the endpoint.
  const std::time_t now = std::time(nullptr);
  switch (r.route) {
    case Route::kRegister: return HandleRegister(ctx, r.content_type, r.body, now);
    case Route::kUpdate: return HandleUpdate(ctx, r.content_type, r.body, now);
    case Route::kChangeKey: return HandleChangeKey(ctx, r.content_type, r.body, now);
    case Route::kCalendarPage:
      return HandleCalendarPage(ctx, ParseSignedQuery(ParseQuery(r.query)), now);
    case Route::kCalendarUpload:
      return HandleCalendarUpload(ctx, ParseSignedQuery(ParseQuery(r.query)), r.content_type, r.body,
                                  now);
    case Route::kCalendarWait:
      return HandleCalendarWait(ctx, ParseSignedQuery(ParseQuery(r.query)), now);
    case Route::kNone: break;
  }
  return Reply{404, "text/plain; charset=utf-8", "not found\n"};
}

// True for an HTTP syntax error of the client's request, which is answered
// 400; not for a connection that ended early.
bool IsMalformed(beast::error_code ec) {
  // The category of Beast's HTTP errors is taken from one of its codes. Of that category, only the
  // codes of a stream that ended or paused early are not counted as malformed.
  return ec.category() == make_error_code(http::error::bad_target).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message &&
         ec != http::error::need_more;
}

std::string_view View(beast::string_view text) { return std::string_view(text.data(), text.size()); }

Reply PlainReply(int status, std::string text) {
  return Reply{status, "text/plain; charset=utf-8", std::move(text)};
}

}  // namespace

// Declared here because State keeps weak pointers to sessions.
class Session;

// Everything the sessions share: the configuration, the I/O context, the
// endpoint workers and the connection counts.
struct HttpServer::State : std::enable_shared_from_this<HttpServer::State> {
  // The acceptor gets its own strand of io, which must already be built, so io is declared before
  // acceptor. The workers are at least one even if Workers is 0.
  State(EndpointContext c, ServerLimits l)
      : ctx(std::move(c)), limits(std::move(l)), tls(ssl::context::tls_server),
        acceptor(asio::make_strand(io)), workers(std::max<size_t>(limits.Workers, 1)) {}

  // Counts a new connection from `address`; false when a limit refuses it.
  bool Admit(const std::string& address) {
    std::lock_guard lock(mutex);
    if (open_connections >= limits.MaxConnections) return false;
    // The trusted proxy is exempt from the per-address limit but still counts toward
    // MaxConnections. When the address is the proxy, the short-circuit keeps operator[] from
    // creating an entry.
    if (address != limits.TrustedProxy && per_address[address] >= limits.MaxConnectionsPerAddress) {
      return false;
    }
    ++per_address[address];
    ++open_connections;
    return true;
  }

  void Release(const std::string& address) {
    std::lock_guard lock(mutex);
    --open_connections;
    // An address leaves the map when its last connection ends, so the map holds only open
    // addresses.
    if (--per_address[address] == 0) per_address.erase(address);
  }

  // Accepts connections until StopAll. Runs on the acceptor's strand.
  void Accept();
  // Closes the acceptor and the connections that are not being answered.
  // Runs on the acceptor's strand.
  void StopAll();

  EndpointContext ctx;
  ServerLimits limits;
  asio::io_context io;
  ssl::context tls;
  tcp::acceptor acceptor;
  asio::thread_pool workers;
  bool stopping = false;  // on the acceptor's strand

  std::mutex mutex;  // guards the counts and the sessions
  std::unordered_map<std::string, size_t> per_address;
  size_t open_connections = 0;
  // Weak, so a finished session is freed without waiting for State. Expired entries are pruned on
  // each accept.
  std::vector<std::weak_ptr<Session>> sessions;
};

using State = HttpServer::State;

// One connection: handshake, request, answer, close, each step in the
// connection's strand and under its deadline.
class Session : public std::enable_shared_from_this<Session> {
 public:
  // address_ is the peer's IP address, or "?" when it could not be read. client_ starts as the
  // same value and may be replaced from X-Forwarded-For.
  Session(std::shared_ptr<State> state, tcp::socket socket, std::string address)
      : state_(std::move(state)),
        stream_(beast::tcp_stream(std::move(socket)), state_->tls),
        address_(std::move(address)),
        client_(address_) {}

  // The count drops when the last handler holding this session lets go of it.
  ~Session() { state_->Release(address_); }

  void Start() {
    // The socket was accepted onto its own strand, so all of the session's steps run one at a time
    // there.
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->Handshake(); });
  }

  // Closes the connection unless its request is being answered.
  void StopReading() {
    // Called from the acceptor's strand. It hops onto the session's strand to read answering_
    // without a race.
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      if (!self->answering_) self->Close();
    });
  }

 private:
  void Handshake() {
    // When the deadline passes, the socket is closed, the handshake completes with an error, and
    // the connection is closed.
    beast::get_lowest_layer(stream_).expires_after(state_->limits.HandshakeTimeout);
    stream_.async_handshake(ssl::stream_base::server,
                            [self = shared_from_this()](beast::error_code ec) { self->OnHandshake(ec); });
  }

  void OnHandshake(beast::error_code ec) {
    if (ec) return Close();
    // One deadline for the whole request head and body.
    beast::get_lowest_layer(stream_).expires_after(state_->limits.RequestTimeout);
    parser_.emplace();
    // A head over 8 KiB ends with header_limit.
    parser_->header_limit(kMaxHeadBytes);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code e, size_t) { self->OnHead(e); });
  }

  void OnHead(beast::error_code ec) {
    started_ = Clock::now();
    // header_limit belongs to Beast's HTTP error category, so it must be tested before IsMalformed
    // or it would be answered 400.
    if (ec == http::error::header_limit) return Answer(PlainReply(431, "request head too large\n"));
    if (IsMalformed(ec)) return Answer(PlainReply(400, "malformed request\n"));
    // Timeouts and early ends are closed with no answer and no log line.
    if (ec) return Close();
    const auto& req = parser_->get();
    method_ = std::string(View(req.method_string()));
    const std::string_view target = View(req.target());
    // "/calendar?k=v" gives the path "/calendar" and the query "k=v". The split is at the first
    // '?'.
    size_t question = target.find('?');
    path_ = std::string(target.substr(0, question));
    request_.route = RouteOf(req.method(), path_);
    if (question != std::string_view::npos) request_.query = std::string(target.substr(question + 1));
    // A missing header gives an empty string.
    request_.content_type = std::string(View(req[http::field::content_type]));
    if (!state_->limits.TrustedProxy.empty() && address_ == state_->limits.TrustedProxy) {
      const std::string_view forwarded = View(req["X-Forwarded-For"]);
      size_t comma = forwarded.rfind(',');
      std::string_view last = forwarded.substr(comma == std::string_view::npos ? 0 : comma + 1);
      while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
      while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
      if (!last.empty()) client_ = std::string(last);
    }
    if (request_.route == Route::kNone) return Answer(PlainReply(404, "not found\n"));

    // An upload is allowed the calendar's size plus the usual body allowance for the form's
    // framing.
    cap_ = request_.route == Route::kCalendarUpload
               ? state_->ctx.MaxCalendarBytes + wire::kMaxBodyBytes
               : wire::kMaxBodyBytes;
    // Only a declared Content-Length is checked here; a body without one is bounded by body_limit
    // while it is read.
    if (auto length = parser_->content_length(); length && *length > cap_ + kDrainLimit) {
      return Answer(PlainReply(413, "request body too large\n"));
    }
    // The interim 100 response goes out only after the length check, so a client that waits for it
    // before sending an oversized body gets a 413 instead. response_ is cleared so that Answer
    // starts from an empty response.
    if (beast::iequals(req[http::field::expect], "100-continue")) {
      response_.result(http::status::continue_);
      response_.version(11);
      http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code e, size_t) {
        if (e) return self->Close();
        self->response_ = {};
        self->ReadBody();
      });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    // Past cap + kDrainLimit the read stops with body_limit. Between cap and that point, the bytes
    // are read and dropped.
    parser_->body_limit(cap_ + kDrainLimit);
    parser_->get().body().cap = cap_;
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code e, size_t) { self->OnBody(e); });
  }

  void OnBody(beast::error_code ec) {
    if (ec == http::error::body_limit) return Answer(PlainReply(413, "request body too large\n"));
    if (IsMalformed(ec)) return Answer(PlainReply(400, "malformed request\n"));
    if (ec) return Close();
    CappedBody::value_type& body = parser_->get().body();
    if (body.received > cap_) return Answer(PlainReply(413, "request body too large\n"));
    request_.body = std::move(body.data);
    // The head and body are no longer needed once the request is copied out.
    parser_.reset();

    // The endpoint runs on a worker; the connection waits without a deadline.
    answering_ = true;
    // An endpoint's running time is not bounded by the socket's timer.
    beast::get_lowest_layer(stream_).expires_never();
    // The work guard keeps io.run from returning while the endpoint runs, so the posted Answer
    // still gets a thread. request_ is read on the worker while the strand only waits.
    asio::post(state_->workers, [self = shared_from_this(),
                                 work = asio::make_work_guard(state_->io)]() mutable {
      Reply reply;
      // Any exception becomes a logged 500, so the connection always gets an answer.
      try {
        reply = Dispatch(self->state_->ctx, self->request_);
      } catch (const std::exception& e) {
        LogServerError("A request failed.", Error{ErrorCode::kOther, e.what()});
        reply = PlainReply(500, "internal error\n");
      } catch (...) {
        LogServerError("A request failed.", Error{ErrorCode::kOther, "exception"});
        reply = PlainReply(500, "internal error\n");
      }
      // The stream may be used only on its strand, so the answer is posted back there.
      asio::post(self->stream_.get_executor(),
                 [self, reply = std::move(reply)]() mutable { self->Answer(std::move(reply)); });
      // Released only after the answer is queued, so io has work at every moment.
      work.reset();
    });
  }

  void Answer(Reply reply) {
    // Set here too for answers that skip the worker, so StopReading does not close the connection
    // mid-write.
    answering_ = true;
    // A head that could not be parsed has no method or path, and "-" stands in the log.
    LogRequest(method_.empty() ? "-" : method_, path_.empty() ? "-" : path_, reply.Status,
               std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_), client_);
    response_.result(static_cast<unsigned>(reply.Status));
    response_.version(11);
    // Every connection carries exactly one request.
    response_.keep_alive(false);
    response_.set(http::field::content_type, reply.ContentType);
    response_.set(http::field::cache_control, "no-store");
    response_.set("X-Content-Type-Options", "nosniff");
    if (reply.ContentType.starts_with("text/html")) {
      // The page's address is a capability: it must not leak through a
      // Referer, and the page runs no script and posts only to itself.
      response_.set("Content-Security-Policy",
                    "default-src 'none'; form-action 'self'; frame-ancestors 'none'");
      response_.set("Referrer-Policy", "no-referrer");
    }
    response_.body() = std::move(reply.Body);
    response_.prepare_payload();
    beast::get_lowest_layer(stream_).expires_after(state_->limits.WriteTimeout);
    http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->Close();
      // The TLS close_notify is sent and awaited for at most kShutdownTimeout. The connection is
      // then closed whatever the result.
      beast::get_lowest_layer(self->stream_).expires_after(kShutdownTimeout);
      self->stream_.async_shutdown([self](beast::error_code) { self->Close(); });
    });
  }

  void Close() {
    beast::error_code ignored;
    // Errors are ignored. Closing cancels any pending operation, whose handler then drops its hold
    // on the session.
    beast::get_lowest_layer(stream_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(stream_).close();
  }

  std::shared_ptr<State> state_;
  beast::ssl_stream<beast::tcp_stream> stream_;
  std::string address_;  // the peer's, counted against its limit
  std::string client_;   // the address the log names
  beast::flat_buffer buffer_;
  // Created anew for each request and dropped once the body is taken.
  std::optional<http::request_parser<CappedBody>> parser_;
  http::response<http::string_body> response_;
  Request request_;
  std::string method_;
  std::string path_;
  size_t cap_ = 0;
  // True from the moment the request is handed to an endpoint, or an error answer starts, until
  // the connection closes.
  bool answering_ = false;
  Clock::time_point started_ = Clock::now();
};

void HttpServer::State::Accept() {
  acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
    // After StopAll closes the acceptor, the pending accept completes and is not re-armed, which
    // ends the loop.
    if (stopping || !acceptor.is_open()) return;
    if (!ec) {
      beast::error_code peer_ec;
      auto peer = socket.remote_endpoint(peer_ec);
      // Every peer whose address cannot be read is counted as "?", so all of them share one
      // per-address count.
      std::string address = peer_ec ? std::string("?") : peer.address().to_string();
      if (Admit(address)) {
        auto session = std::make_shared<Session>(shared_from_this(), std::move(socket), address);
        {
          std::lock_guard lock(mutex);
          // Pruning on each accept keeps the list from growing with finished sessions.
          std::erase_if(sessions, [](const std::weak_ptr<Session>& s) { return s.expired(); });
          sessions.push_back(session);
        }
        session->Start();
      }
      // A refused socket is closed as it goes out of scope.
    }
    // Re-armed after errors and refusals as well.
    Accept();
  });
}

// Safe to call more than once. Sessions that are answering are left to finish their write and
// close themselves.
void HttpServer::State::StopAll() {
  if (stopping) return;
  stopping = true;
  beast::error_code ignored;
  acceptor.close(ignored);
  std::vector<std::shared_ptr<Session>> open;
  {
    std::lock_guard lock(mutex);
    for (auto& weak : sessions) {
      if (auto session = weak.lock()) open.push_back(std::move(session));
    }
    sessions.clear();
  }
  // The calls are made after the lock is released.
  for (auto& session : open) session->StopReading();
}

Result<std::unique_ptr<HttpServer>> HttpServer::Create(const std::string& cert_file,
                                                       const std::string& key_file,
                                                       EndpointContext ctx, ServerLimits limits) {
  std::unique_ptr<HttpServer> server(new HttpServer());
  server->state_ = std::make_shared<State>(std::move(ctx), std::move(limits));
  ssl::context& tls = server->state_->tls;
  SSL_CTX* native = tls.native_handle();
  // TLS below 1.2, compression and renegotiation are all refused.
  SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
  SSL_CTX_set_options(native, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
  beast::error_code ec;
  tls.use_certificate_chain_file(cert_file, ec);
  // The key is loaded only if the chain loaded. Either failure gives the same message with the
  // library's reason.
  if (!ec) tls.use_private_key_file(key_file, ssl::context::pem, ec);
  if (ec) return Fail(fmt::format("cannot load the TLS certificate or key: {}", ec.message()));
  // The certificate and key may load one by one and still not belong together.
  if (SSL_CTX_check_private_key(native) != 1) {
    return Fail("cannot load the TLS certificate or key: the key does not match the certificate");
  }
  return server;
}

HttpServer::~HttpServer() = default;

// Returns the port actually bound, so port 0 yields the port the system chose.
Result<int> HttpServer::Bind(const std::string& host, int port) {
  auto fail = [&] { return Fail(fmt::format("cannot listen on {}:{}", host, port)); };
  beast::error_code ec;
  tcp::resolver resolver(state_->io);
  // The port must be numeric, and only the first resolved address is used.
  auto found = resolver.resolve(host, std::to_string(port),
                                tcp::resolver::numeric_service | tcp::resolver::passive, ec);
  if (ec || found.empty()) return fail();
  tcp::acceptor& acceptor = state_->acceptor;
  const tcp::endpoint endpoint = found.begin()->endpoint();
  acceptor.open(endpoint.protocol(), ec);
  // reuse_address lets a restarted server bind while old connections to the port linger.
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return fail();
  return static_cast<int>(acceptor.local_endpoint(ec).port());
}

void HttpServer::Serve() {
  asio::dispatch(state_->acceptor.get_executor(), [state = state_] {
    if (!state->stopping) state->Accept();
  });
  // TLS handshakes take the I/O threads' time; endpoints take the workers'.
  const unsigned io_threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < io_threads; ++i) threads.emplace_back([this] { state_->io.run(); });
  // Returns once no work is left, that is, after Stop has closed the acceptor and every session
  // has ended.
  state_->io.run();
  for (auto& t : threads) t.join();
  // Workers still running an endpoint are waited for.
  state_->workers.join();
}

void HttpServer::Stop() {
  // The request waits in the queue until Serve runs it. It holds the state
  // weakly: a request left queued after Serve returned must not keep the
  // state (which owns the queue) alive.
  asio::post(state_->acceptor.get_executor(), [weak = std::weak_ptr<State>(state_)] {
    // Runs on the acceptor's strand, where stopping is kept.
    if (auto state = weak.lock()) state->StopAll();
  });
}

}  // namespace vintu::server
