// Start-up, the start order and the orderly shut-down of TavrelServer.

#include "tavrelserver/core/nspMain.h"

#include "tavrelserver/core/nspAinpProc.h"
#include "tavrelserver/core/nspAnalogOut.h"
#include "tavrelserver/core/nspDefaults.h"
#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspLog.h"
#include "tavrelserver/core/nspLoop.h"
#include "tavrelserver/core/nspNetwork.h"
#include "tavrelserver/core/nspPCA.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/core/nspServer.h"
#include "tavrelserver/core/nspSort.h"
#include "tavrelserver/core/nspTransport.h"
#include "tavrelserver/core/vfd.h"
#include "tavrelserver/host/nspHost.h"
#include "tavrelserver/host/os/osUtilities.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Passed by address to the lock call in NspMain and again to its release in ExitHandler.
UtilLock* m_lock = nullptr;
// Makes a second run of ExitHandler return at once, so nothing is shut down or closed twice.
bool m_exited = false;

// Only sets the flag: the loop notices it and ends in order.
void MySignalHandler(int) { g_bStopRequested.store(true); }

void InstallSignalHandlers() {
  // The zeroed flags leave SA_RESTART off, so a blocking call interrupted by the signal can return
  // with EINTR.
  struct sigaction action {};
  action.sa_handler = MySignalHandler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);  // a service stop ends it like CTRL+C
  // Writing to a closed pipe or connection then fails with EPIPE instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
}

bool VectorUnitPresent() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("sse2");
#else
  return true;
#endif
}

// Denormal results become zero: the filters never slow down on tiny values.
void InitMMXMath() {
#if defined(__x86_64__) || defined(__i386__)
  // Bit 15 of MXCSR is flush-to-zero. The register belongs to the calling thread, and the bit
  // affects results only, not denormal inputs.
  _mm_setcsr(_mm_getcsr() | 0x8000);
#endif
}

void LogLocalTime(const char* format) {
  const time_t now = time(nullptr);
  char text[64];
  // ctime_r ends its text with a newline, so the formats passed in carry none.
  if (ctime_r(&now, text)) lprintf(false, format, text);
}

void LogCommandLine(int argc, char** argv) {
  for (int k = 0; k < argc; ++k) lprintf(false, k + 1 < argc ? "%s " : "%s", argv[k]);
  lprintf(false, "\n");
  LogLocalTime("Session started %s");
}

// Runs at process exit. The end time goes through lprintf, so the log file has to be closed last.
void ExitHandler() {
  if (m_exited) return;
  m_exited = true;
  printf(".   .  . ...We are now exiting... .  .   .\n");
  LogLocalTime("Session ended %s");
  shutdown_nsp();
  CloseAudioOut();
  CloseNetwork();
  UtilSystemLockRelease(&m_lock, g_params.lockName);
  NspCloseLogFile();
}

void PrintDeviceFailure() {
  switch (g_params.deviceType) {
    case NSP_DEVICE_HALVIX: printf("Unable to open Halvix Direct\n"); break;
    case NSP_DEVICE_SKYVO: printf("Unable to open Skyvo\n"); break;
    case NSP_DEVICE_LSL: printf("Unable to open LSL input for stream named %s\n", g_params.fileName ? g_params.fileName : ""); break;
    default: printf("Unable to open %s\n", g_params.fileName ? g_params.fileName : "(no file)"); break;
  }
}

}  // namespace

int initModules() {
  init_nspconfig();
  InitAinpProcFunc();
  InitSortProcFunc();
  initPca();
  InitializeAnalogOutWaveformData();
  if (!DeviceInit(g_params.fileName)) {
    PrintDeviceFailure();
    return 1;
  }
  return 0;
}

void shutdown_nsp() {
  NspAbandonUpload();
  PluginShutdown();
  TransportShutdown();
  // Null when start-up failed before the image existed. Otherwise the image is freed only after
  // the source and the PCA have shut down.
  if (nspmem) {
    DeviceShutdown();
    shutdownPca();
    free_nspmem();
  }
  NspPrintTimingStatistics();
  printf("done\n");
}

int NspMain(int argc, char** argv) {
  NspPrepareServer();
  NspPrepareLoop();
  const int status = NspParseCommandLine(argc, argv);
  // Returns before ExitHandler is registered, so a run that ends here prints no exit message and
  // releases nothing.
  if (status >= 0) return status;
  if (g_params.logToFile && NspOpenLogFile(g_params.logFileName) != 0)
    printf("Cannot open the log file %s\n", g_params.logFileName);
  LogCommandLine(argc, argv);
  printf("starting NSP user-mode process\n");
  // From here on every return, failures included, goes through ExitHandler, which must therefore
  // cope with a partly finished start.
  atexit(ExitHandler);
  InstallSignalHandlers();
  if (!VectorUnitPresent()) {
    printf("Vector instructions not supported!\n");
    return 1;
  }
  setvbuf(stdout, nullptr, _IONBF, 0);
  setvbuf(stderr, nullptr, _IONBF, 0);
  // Taken before the image, network and audio are opened, so a second instance with the same lock
  // name stops without reaching them.
  if (UtilSystemLockAquire(&m_lock, g_params.lockName) != 0) {
    printf("Cannot run multiple instances of application, try --lockfile with a different lock!\n");
    return 1;
  }
  if (init_nspmem() != 0) return 1;
  InitMMXMath();
  VfdInitialize();
  init_procmem();
  if (OpenNetwork() != 0 || OpenAudioOut() != 0) return 1;
  NspResetTimingStatistics();
  InitPluginContainer();
  {
    // Lives only for this block, so it is gone before the autostart and the loop.
    const NspFreshStart fresh;  // the image was just mapped, and nothing has run yet
    if (initModules() != 0) return 1;
  }
  char version[32];
  snprintf(version, sizeof version, "Ver %d.%d.%d", 7, 7, 0);
  VfdWrite("TAVREL Startup", version);
  if (g_params.autostart) DeviceAutostart();
  NspProcessingLoop();
  // A stop by signal gives status 1; a loop that ended at run level 80 gives 0.
  return g_bStopRequested.load() ? 1 : 0;
}
