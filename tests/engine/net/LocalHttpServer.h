/*
 * Runs one thread that accepts connections and one more for each connection, which reads the
 * request, records it, asks the handler and sends the reply. The constructor returns with the port
 * already listening, so a client may connect at once. One mutex guards the open descriptors, the
 * recorded requests and the stop flag. Stop sets the flag, unblocks the waiting threads and joins
 * them, and the destructor calls it as well. RefusedPort needs no thread and covers the opposite
 * case, a connection that fails.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port, for tests of the HTTP client and of
// what telemetry posts. It keeps every request as received, headers in their order on the wire
// (which ordinary server libraries fold into a sorted map), answers each connection once and
// closes it. A handler decides the answer; an answer may also hang until the server stops.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

struct ReceivedRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers; // in the order received
    std::string body;

    // Headers without the transport's own Host and Content-Length.
    std::vector<std::pair<std::string, std::string>> CallerHeaders() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& h : headers) {
            if (h.first != "Host" && h.first != "Content-Length") {
                out.push_back(h);
            }
        }
        return out;
    }
};

struct Reply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool hang = false; // keep the connection open, answering nothing, until the server stops

    static Reply Hang() {
        Reply r;
        r.hang = true;
        return r;
    }
};

class LocalHttpServer {
public:
    using Handler = std::function<Reply(const ReceivedRequest&)>;

    // The handler runs on the connection threads, possibly on several at once, so state it changes
    // needs its own lock. Whatever it captures by reference must outlive the server. The default
    // answers 200 with an empty body.
    explicit LocalHttpServer(Handler handler = [](const ReceivedRequest&) { return Reply{}; })
        : _handler(std::move(handler)) {
        _listen = ::socket(AF_INET, SOCK_STREAM, 0);
        if (_listen < 0) {
            throw std::runtime_error("test server: no socket");
        }
        const int yes = 1;
        ::setsockopt(_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port; getsockname below reads back which one it
        // was.
        address.sin_port = 0;
        if (::bind(_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(_listen, 128) != 0) {
            ::close(_listen);
            // The destructor does not run when a constructor throws, so the socket has to be
            // closed by hand first.
            throw std::runtime_error("test server: cannot listen");
        }
        socklen_t length = sizeof address;
        ::getsockname(_listen, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        // Started in the body, not in the initialiser list: the mutex, the set and the lists are
        // declared after the thread, and AcceptLoop needs them constructed.
        _acceptor = std::thread([this] { AcceptLoop(); });
    }

    ~LocalHttpServer() { Stop(); }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int Port() const { return _port; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }

    std::vector<ReceivedRequest> Requests() const {
        std::lock_guard lock(_mutex);
        // Returns a copy, because connection threads may add to the list meanwhile. A request is
        // recorded before it is answered, so a client that has its reply will find its request
        // here.
        return _requests;
    }

    void Stop() {
        {
            std::lock_guard lock(_mutex);
            // Makes a second call return at once, as happens when the destructor follows an
            // explicit Stop.
            if (_stopped) {
                return;
            }
            _stopped = true;
            // Shutting down makes a blocked recv return. The descriptors are not closed here,
            // since Serve closes its own.
            for (int fd : _open) {
                ::shutdown(fd, SHUT_RDWR);
            }
        }
        // The flag was set under the mutex, so a hanging connection either sees it before waiting
        // or is woken here.
        _wake.notify_all();
        ::shutdown(_listen, SHUT_RDWR);
        // The acceptor goes first: once it has ended, the list of connections can no longer grow
        // and is walked without the lock. Holding the mutex here would deadlock, because Serve
        // takes it before it ends. The listening socket is closed last, so accept cannot meet a
        // reused descriptor number.
        _acceptor.join();
        for (std::thread& t : _connections) {
            t.join();
        }
        ::close(_listen);
    }

private:
    void AcceptLoop() {
        for (;;) {
            const int fd = ::accept(_listen, nullptr, nullptr);
            // Taken after accept returns, so waiting for a client does not block the other
            // threads.
            std::lock_guard lock(_mutex);
            // A connection that arrives during Stop is closed here. Stop may already have gone
            // through the open set, and nobody would then wake a thread started for it.
            if (fd < 0 || _stopped) {
                if (fd >= 0) {
                    ::close(fd);
                }
                return;
            }
            _open.insert(fd);
            _connections.emplace_back([this, fd] { Serve(fd); });
        }
    }

    // Returns false when the client closes or an error occurs before the request is complete; such
    // a request is neither recorded nor answered.
    static bool ReadRequest(int fd, ReceivedRequest& request) {
        std::string data;
        char buffer[4096];
        std::size_t headerEnd = std::string::npos;
        // Searches everything received so far, because the blank line that ends the headers may be
        // split between two reads.
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return false;
            }
            data.append(buffer, static_cast<std::size_t>(n));
        }
        std::size_t lineStart = 0;
        std::size_t contentLength = 0;
        bool first = true;
        while (lineStart < headerEnd) {
            // The last header line ends exactly at headerEnd, so its line break is found there and
            // the next start lies past headerEnd, which ends the loop.
            const std::size_t lineEnd = data.find("\r\n", lineStart);
            const std::string line = data.substr(lineStart, lineEnd - lineStart);
            lineStart = lineEnd + 2;
            if (first) {
                first = false;
                // For "POST /ev HTTP/1.1" the spaces are at 4 and 8, so the method is the first 4
                // characters and the target the 8 - 4 - 1 = 3 after the first space.
                const std::size_t a = line.find(' ');
                const std::size_t b = line.find(' ', a + 1);
                request.method = line.substr(0, a);
                request.target = line.substr(a + 1, b - a - 1);
                continue;
            }
            const std::size_t colon = line.find(':');
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') {
                value.erase(0, 1);
            }
            request.headers.emplace_back(line.substr(0, colon), value);
            if (line.substr(0, colon) == "Content-Length") {
                contentLength = std::stoul(value);
            }
        }
        // The reads above may have taken in part of the body already. It starts after the 4 bytes
        // of the blank line, and the loop fetches what is still missing.
        request.body = data.substr(headerEnd + 4);
        while (request.body.size() < contentLength) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return false;
            }
            request.body.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    static void SendAll(int fd, const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            // MSG_NOSIGNAL: a client that hangs up early must not kill the test with SIGPIPE.
            const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return;
            }
            sent += static_cast<std::size_t>(n);
        }
    }

    void Serve(int fd) {
        ReceivedRequest request;
        if (ReadRequest(fd, request)) {
            {
                std::lock_guard lock(_mutex);
                // Recorded before the handler runs and with the lock released again, so a slow
                // handler does not hold up other connections and may itself call Requests.
                _requests.push_back(request);
            }
            const Reply reply = _handler(request);
            if (reply.hang) {
                std::unique_lock lock(_mutex);
                // Waiting releases the mutex, so other connections and Stop can go on meanwhile.
                _wake.wait(lock, [this] { return _stopped; });
            } else {
                std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\n";
                for (const auto& [name, value] : reply.headers) {
                    out += name + ": " + value + "\r\n";
                }
                // The length is computed from the body, so a handler need not supply it. Closing
                // is announced because each connection serves one request.
                out +=
                    "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
                out += reply.body;
                SendAll(fd, out);
            }
        }
        // Removing and closing happen under one lock. Otherwise Stop could shut down a number that
        // has been closed and already given to another descriptor.
        std::lock_guard lock(_mutex);
        _open.erase(fd);
        ::close(fd);
    }

    Handler _handler;
    int _listen = -1;
    int _port = 0;
    std::thread _acceptor;
    std::vector<std::thread> _connections; // joined at Stop
    // Mutable so that the const method Requests can lock it.
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::set<int> _open;
    std::vector<ReceivedRequest> _requests;
    bool _stopped = false;
};

// A loopback port that is bound but not listening, so a connection to it is refused; held for the
// object's life so that nobody else can take it meanwhile.
class RefusedPort {
public:
    RefusedPort() {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The braces zero the port as well, so the system picks a free one here too.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
    }
    ~RefusedPort() { ::close(_fd); }
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }

private:
    int _fd = -1;
    int _port = 0;
};

} // namespace testsupport
