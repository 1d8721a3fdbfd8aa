#pragma once
// The configuration-protocol server: one datagram at a time from the socket, checked,
// applied to the configuration records of the image and answered by its report; the run
// levels and resets; the heartbeat, keep-alive, previews and sample-group data; the upload.

#include "instlib/qzRecords.h"

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

constexpr size_t NSP_RECV_BYTES = 1024;  // the longest datagram taken; longer ones are malformed

extern qzPKT_FILECFG fileCfgPkt;  // recording state; its time is the last keep-alive
extern qzPKT_KINETRA g_videoSource;
extern qzPKT_KINETRA g_videoTracking[qzMAX_TRACKOBJS];
extern uint64_t g_nTimestampDsiplayPeriod;  // 0 = off
extern uint32_t g_nMalformedDatagrams;      // datagrams whose length matched no header
extern uint32_t g_nRefusedRequests;         // requests shorter than the fields they carry, refused uploads and control

// Start-up: the file-configuration report (options 3), empty video tables.
void NspPrepareServer();

// Takes one datagram: 0 when one was taken (handled or ignored), -1 when none waited or
// the socket failed.
int proc_recvpkt();
// Checks and handles one datagram as received from `sender`.
void NspHandleDatagram(const uint8_t* data, size_t length, const sockaddr_in& sender);

void proc_hardreset();
void proc_softreset();
void proc_heartbeat();
void proc_previewpkts();
void proc_smpgroups();
void updategroups();

void ProcessPktFileCfg(const qzPKT_HEADER* request);

// The whole-configuration dump goes out paced, a bounded number of bytes per millisecond, so
// a client with an ordinary receive buffer keeps up: the loop calls this every pass. A dump
// asked for while one goes out is not started again: one more whole dump follows it.
void NspServeConfigurationDump();
bool NspConfigurationDumpPending();

// Gives up an upload that did not reach its last block (its temporary file goes).
void NspAbandonUpload();
