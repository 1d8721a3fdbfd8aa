// The UDP socket and the `--network` option.

#include "tavrelserver/core/nspNetwork.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

// Keeps one non-blocking IPv4 UDP socket, bound to the address in slot 0 and sending every
// datagram to the address in slot 1. SetNetworkingAddress fills the slots, and OpenNetwork reads
// them, so a later change takes effect only at the next open. Sending and receiving share the
// descriptor, repeat a call that a signal interrupted, and report the outcome by return value
// alone. Receiving does not wait for data; the waiting is done apart, in NetWaitForDatagram.
uint16_t g_nNetPort[2] = {51001, 51002};
char g_szNetIp[2][16] = {"127.0.0.1", "127.0.0.1"};
int g_NetworkSocket = -1;
sockaddr_in g_NetworkBroadcastAddress{};
uint32_t g_nSendFailures = 0;

namespace {

constexpr int kInst = 0;
constexpr int kBroadcast = 1;
constexpr size_t kMaxAddress = 15;

const char* SkipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

// Takes digits only, giving 1 to 65535, and writes the port only on success.
bool ParsePort(const char* text, uint16_t* port) {
  if (*text == '\0') return false;
  unsigned long value = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + unsigned(*c - '0');
    // Tested after each digit, so the value never passes 655359 and a long run of digits cannot
    // overflow it.
    if (value > 65535) return false;
  }
  if (value == 0) return false;
  *port = uint16_t(value);
  return true;
}

// "[address][:port]" into the slot: false when anything is wrong (nothing changes then).
bool ParseAddressAndPort(const char* text, int slot) {
  text = SkipBlanks(text);
  const char* colon = strchr(text, ':');
  const size_t addressLength = colon ? size_t(colon - text) : strlen(text);
  if (addressLength > kMaxAddress) return false;
  const std::string address(text, addressLength);
  if (address.find_first_not_of("0123456789.") != std::string::npos) return false;
  in_addr parsed{};
  if (!address.empty() && inet_pton(AF_INET, address.c_str(), &parsed) != 1) return false;
  uint16_t port = g_nNetPort[slot];
  if (colon && !ParsePort(colon + 1, &port)) return false;
  if (!address.empty()) snprintf(g_szNetIp[slot], sizeof g_szNetIp[slot], "%s", address.c_str());
  g_nNetPort[slot] = port;
  return true;
}

int FormatError() {
  printf("Invalid networking option format\n");
  return 1;
}

sockaddr_in AddressOf(int slot) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(g_nNetPort[slot]);
  inet_pton(AF_INET, g_szNetIp[slot], &address.sin_addr);
  return address;
}

int Fail() {
  // Saved first, because printf and close may overwrite errno.
  const int error = errno;
  printf("FAILED (err %d)!\n", error);
  if (g_NetworkSocket >= 0) close(g_NetworkSocket);
  g_NetworkSocket = -1;
  return -1;
}

// Reads back what the system granted, which can differ from the size asked for; Linux reports
// twice the requested buffer size.
int ReadOption(int option) {
  int value = 0;
  socklen_t length = sizeof value;
  getsockopt(g_NetworkSocket, SOL_SOCKET, option, &value, &length);
  return value;
}

}  // namespace

int SetNetworkingAddress(const char* text) {
  if (!text) return FormatError();
  const char* equals = strchr(text, '=');
  if (equals && strchr(equals + 1, '=')) return FormatError();  // a third part
  const char* first = SkipBlanks(text);
  const size_t firstLength = size_t((equals ? equals : text + strlen(text)) - first);
  int slot;
  // Only the start of the first part is compared, in either case, so "INST=:6000" selects the
  // instrument slot.
  if (firstLength >= 4 && strncasecmp(first, "inst", 4) == 0) slot = kInst;
  else if (firstLength >= 5 && strncasecmp(first, "bcast", 5) == 0) slot = kBroadcast;
  else return FormatError();
  if (!equals) return 0;  // the first part alone changes nothing
  return ParseAddressAndPort(equals + 1, slot) ? 0 : FormatError();
}

int OpenNetwork() {
  printf("initializing network : ");
  // Non-blocking, so that a receive on an empty queue returns at once; close-on-exec, so that a
  // started program does not inherit the port.
  g_NetworkSocket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (g_NetworkSocket < 0) return Fail();
  const sockaddr_in inst = AddressOf(kInst);
  if (bind(g_NetworkSocket, reinterpret_cast<const sockaddr*>(&inst), sizeof inst) != 0) return Fail();
  const size_t broadcastLength = strlen(g_szNetIp[kBroadcast]);
  const int on = 1;
  if (broadcastLength >= 4 && strcmp(g_szNetIp[kBroadcast] + broadcastLength - 4, ".255") == 0 &&
      setsockopt(g_NetworkSocket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
    return Fail();
  // A client may send a thousand requests at once, faster than they are handled: they wait
  // in the receive buffer, so it is as large as the system lets a socket have (up to 4 MB).
  const int sendBuffer = 300000, receiveBuffer = 4 << 20;
  // SO_DONTROUTE limits sending to hosts on directly connected networks; no gateway is used.
  if (setsockopt(g_NetworkSocket, SOL_SOCKET, SO_DONTROUTE, &on, sizeof on) != 0 ||
      setsockopt(g_NetworkSocket, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer) != 0)
    return Fail();
  // The forced form may exceed the system's limit but needs a privilege. Without it the plain form
  // is tried, which the system cuts to its limit.
  if (setsockopt(g_NetworkSocket, SOL_SOCKET, SO_RCVBUFFORCE, &receiveBuffer, sizeof receiveBuffer) != 0 &&
      setsockopt(g_NetworkSocket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) != 0)
    return Fail();
  printf("done, rec=%i, snd=%i, bcast=%i, nrout=%i\n", ReadOption(SO_RCVBUF), ReadOption(SO_SNDBUF),
         ReadOption(SO_BROADCAST), ReadOption(SO_DONTROUTE));
  g_NetworkBroadcastAddress = AddressOf(kBroadcast);
  // Requests are taken from anyone who reaches the socket; on a loopback address that is
  // this machine only.
  if ((ntohl(inst.sin_addr.s_addr) >> 24) != 127)
    printf("Warning: the instrument address %s is not a loopback address: every host that reaches it can "
           "reconfigure, reset and stop this processor\n",
           g_szNetIp[kInst]);
  return 0;
}

void CloseNetwork() {
  if (g_NetworkSocket < 0) return;
  shutdown(g_NetworkSocket, SHUT_RDWR);
  close(g_NetworkSocket);
  g_NetworkSocket = -1;
}

int NetSendDatagram(const void* bytes, size_t length) {
  ssize_t sent;
  do {
    sent = sendto(g_NetworkSocket, bytes, length, 0, reinterpret_cast<const sockaddr*>(&g_NetworkBroadcastAddress),
                  sizeof g_NetworkBroadcastAddress);
  } while (sent < 0 && errno == EINTR);
  // A full send buffer also ends here as a failure: the datagram is dropped and counted, not tried
  // again.
  if (sent == ssize_t(length)) return 0;
  ++g_nSendFailures;
  return -1;
}

// ppoll takes nanoseconds, split here: 1500000000 becomes 1 s and 500000000 ns. Nothing tells why
// the sleep ended, so the caller has to try a receive.
void NetWaitForDatagram(uint64_t ns) {
  if (g_NetworkSocket < 0) return;
  pollfd socket{g_NetworkSocket, POLLIN, 0};
  const timespec timeout{time_t(ns / 1000000000u), long(ns % 1000000000u)};
  ppoll(&socket, 1, &timeout, nullptr);
}

int NetReceiveDatagram(uint8_t* buffer, size_t capacity, size_t* length, sockaddr_in* sender) {
  sockaddr_in from{};
  socklen_t fromLength = sizeof from;
  ssize_t got;
  do {
    // MSG_TRUNC yields the datagram's full length even when it was cut, so compare *length with
    // the capacity before reading that many bytes.
    got = recvfrom(g_NetworkSocket, buffer, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLength);
  } while (got < 0 && errno == EINTR);
  // An empty queue is no failure. A datagram of zero bytes still returns 1, with length 0.
  if (got < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  *length = size_t(got);
  if (sender) *sender = from;
  return 1;
}
