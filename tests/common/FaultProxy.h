#pragma once
// A loopback TCP proxy between the database layer and the server that breaks
// the connection on cue: the next request holding a trigger text is either
// dropped before it reaches the server, or delivered and its answer dropped
// (the server did the work, the client never hears of it), or handed to a
// call of the test's own (say, killing the server) just before or just after
// it is delivered.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class FaultProxy {
 public:
  // AnswerLockWait: the proxy answers the request itself with the server's
  // "Lock wait timeout exceeded" (1205), as a cluster node's causal read that
  // timed out does, and the request never reaches the server.
  enum class Fault { None, DropRequest, DropAnswer, CallBefore, CallAfter, AnswerLockWait };

  explicit FaultProxy(unsigned short serverPort) : serverPort_(serverPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 16);
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~FaultProxy() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    acceptor_.join();
    // Joined without the lock: a relay still busy with a request takes it.
    std::vector<std::thread> relays;
    {
      std::lock_guard<std::mutex> l(m_);
      relays.swap(relays_);
    }
    for (auto& t : relays) t.join();
  }
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  unsigned short port() const { return port_; }

  // The next client request containing trigger meets the fault, once.
  void arm(Fault fault, const QByteArray& trigger) {
    std::lock_guard<std::mutex> l(m_);
    trigger_ = trigger;
    fired_ = false;
    fault_ = fault;
  }
  // The next request containing trigger runs call before (CallBefore) or
  // after (CallAfter) it reaches the server, or once its answer was dropped
  // (DropAnswer), once.
  void arm(Fault fault, const QByteArray& trigger, std::function<void()> call) {
    std::lock_guard<std::mutex> l(m_);
    trigger_ = trigger;
    fired_ = false;
    fault_ = fault;
    call_ = std::move(call);
  }
  bool fired() {
    std::lock_guard<std::mutex> l(m_);
    return fired_;
  }

 private:
  void acceptLoop() {
    while (!stop_) {
      const int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0) {
        if (stop_) return;
        continue;
      }
      const int s = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(serverPort_);
      if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        ::close(c);
        continue;
      }
      // No Nagle delay on either side: the relay must not slow the dialogue.
      int one = 1;
      ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::lock_guard<std::mutex> l(m_);
      relays_.emplace_back([this, c, s] { relay(c, s); });
    }
  }

  static bool sendAll(int fd, const char* p, ssize_t n) {
    while (n > 0) {
      const ssize_t w = ::send(fd, p, size_t(n), MSG_NOSIGNAL);
      if (w <= 0) return false;
      p += w;
      n -= w;
    }
    return true;
  }

  void relay(int client, int server) {
    std::vector<char> buf(1 << 16);
    bool swallowAnswer = false;
    std::function<void()> afterDrop;
    for (;;) {
      pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      const int r = ::poll(fds, 2, 200);
      if (stop_) break;
      if (r <= 0) continue;
      if (fds[0].revents) {
        const ssize_t n = ::recv(client, buf.data(), buf.size(), 0);
        if (n <= 0) break;
        Fault f = Fault::None;
        std::function<void()> call;
        {
          std::lock_guard<std::mutex> l(m_);
          if (fault_ != Fault::None && QByteArray::fromRawData(buf.data(), qsizetype(n)).contains(trigger_)) {
            f = fault_;
            fault_ = Fault::None;
            if (f != Fault::DropAnswer) fired_ = true;
            call = std::move(call_);
          }
        }
        if (f == Fault::DropRequest) break;
        if (f == Fault::AnswerLockWait) {
          // An error packet in answer to a command (sequence number 1).
          const QByteArray text = "Lock wait timeout exceeded; try restarting transaction";
          QByteArray payload("\xff\xb5\x04#HY000", 9);
          payload += text;
          QByteArray packet(4, '\0');
          packet[0] = char(payload.size() & 0xff);
          packet[1] = char((payload.size() >> 8) & 0xff);
          packet[2] = char((payload.size() >> 16) & 0xff);
          packet[3] = 1;
          packet += payload;
          if (!sendAll(client, packet.constData(), packet.size())) break;
          continue;
        }
        if (f == Fault::CallBefore && call) call();
        if (!sendAll(server, buf.data(), n)) break;
        if (f == Fault::CallAfter && call) call();
        if (f == Fault::DropAnswer) {
          swallowAnswer = true;
          afterDrop = std::move(call);
        }
      }
      if (fds[1].revents) {
        const ssize_t n = ::recv(server, buf.data(), buf.size(), 0);
        if (n <= 0) break;
        if (swallowAnswer) {
          {
            std::lock_guard<std::mutex> l(m_);
            fired_ = true;
          }
          if (afterDrop) afterDrop();
          break;
        }
        if (!sendAll(client, buf.data(), n)) break;
      }
    }
    ::shutdown(client, SHUT_RDWR);
    ::shutdown(server, SHUT_RDWR);
    ::close(client);
    ::close(server);
  }

  unsigned short serverPort_;
  unsigned short port_ = 0;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex m_;
  std::vector<std::thread> relays_;
  Fault fault_ = Fault::None;
  QByteArray trigger_;
  std::function<void()> call_;
  bool fired_ = false;
};
