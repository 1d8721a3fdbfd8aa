#pragma once
// The one UDP socket of the emulated processor: bound to the instrument address, sending
// everything to the broadcast address where the PC programs listen.

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

extern uint16_t g_nNetPort[2];  // instrument port (51001), broadcast port (51002)
extern char g_szNetIp[2][16];   // instrument address, broadcast address ("127.0.0.1")
extern int g_NetworkSocket;     // -1 when closed
extern sockaddr_in g_NetworkBroadcastAddress;

// One `--network` value: "inst=[address][:port]" or "bcast=[address][:port]". 0, or 1 with
// "Invalid networking option format\n" printed.
int SetNetworkingAddress(const char* text);

// Opens, binds and sets up the socket: 0, or -1 with its message printed.
int OpenNetwork();
void CloseNetwork();

// Sends bytes as one datagram to the broadcast address: 0, or -1 (counted, never reported).
int NetSendDatagram(const void* bytes, size_t length);
extern uint32_t g_nSendFailures;

// Sleeps until a datagram waits on the socket, a signal arrives or `ns` nanoseconds passed.
void NetWaitForDatagram(uint64_t ns);
// Takes one waiting datagram: 1 with its real length (longer than `capacity` when it did
// not fit; the rest is lost) and its sender, 0 when none waits, -1 on a socket failure.
int NetReceiveDatagram(uint8_t* buffer, size_t capacity, size_t* length, sockaddr_in* sender);
