// The command line of TavrelServer.

#include "tavrelserver/core/nspMain.h"

#include "tavrelserver/core/nspImage.h"
#include "tavrelserver/core/nspNetwork.h"
#include "tavrelserver/core/nspParams.h"
#include "tavrelserver/host/nspHost.h"
#include "tavrelserver/host/os/osUtilities.h"

#include <arpa/inet.h>
#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Turns the command line into g_params fields and calls to the network, plugin, audio, device and
// playback setters. NspParseCommandLine lets getopt_long split the arguments, hands each code to
// TakeOption, and settles the version output and the file name once the options are through. Along
// this path -1 means go on, and 0 or more is the exit status. Options act as they are met, so a
// repeated field takes the last value and an error leaves earlier settings in place. Text values
// are kept as pointers into argv, not copied.
NspParams g_params = {
    .logFileName = "log-nsp",
    .speed = 1.0f,
    .deviceType = NSP_DEVICE_PLAYER,
    .lockName = "qzTavrelMutex",
};
int32_t g_nProcNumber = -1;

namespace {

// Codes of the options that have no short form.
enum : int {
  // Numbering starts above the range of a character, so no code can collide with an option letter
  // or with the '?' that getopt_long returns for errors.
  kOptNetwork = 0x100,
  kOptLockfile,
  kOptPlugins,
  kOptRoute,
  kOptAudio,
  kOptSpeed,
  kOptSleep,
  kOptMaxDigital,
  kOptAllowUpload,
  kOptAllowControl,
  kOptDataFolder,
  kOptHelp,
};

// With a null flag, getopt_long returns the last field, so a long option carrying a letter shares
// that letter's case in TakeOption. The entry of zeros ends the list and has to stay last.
const option kOptions[] = {
    {"version", no_argument, nullptr, 'v'},
    {"verbose", no_argument, nullptr, 'V'},
    {"logfile", optional_argument, nullptr, 'l'},
    {"memory-size", no_argument, nullptr, 'M'},
    {"Network", required_argument, nullptr, kOptNetwork},
    {"network", required_argument, nullptr, kOptNetwork},
    {"lockfile", required_argument, nullptr, kOptLockfile},
    {"plugins", required_argument, nullptr, kOptPlugins},
    {"route", required_argument, nullptr, kOptRoute},
    {"audio", required_argument, nullptr, kOptAudio},
    {"single-player", no_argument, nullptr, 's'},
    {"speed", required_argument, nullptr, kOptSpeed},
    {"no-file", no_argument, nullptr, 'n'},
    {"sleep", required_argument, nullptr, kOptSleep},
    {"device", required_argument, nullptr, 'D'},
    {"autostart", no_argument, nullptr, 'A'},
    {"halvix-direct-read", no_argument, nullptr, 'r'},
    {"last-file", no_argument, nullptr, 'L'},
    {"max-digital", required_argument, nullptr, kOptMaxDigital},
    {"allow-upload", required_argument, nullptr, kOptAllowUpload},
    {"allow-control", required_argument, nullptr, kOptAllowControl},
    {"data-folder", required_argument, nullptr, kOptDataFolder},
    {"help", no_argument, nullptr, kOptHelp},
    {nullptr, 0, nullptr, 0},
};
// "-?" is not in the list: the parser hands it back as an unknown option, told apart below.
const char kShortOptions[] = "vVlMsrnRD:AL";

// Text only, which the parser does not read. A new option needs its entry in kOptions or
// kShortOptions, a case in TakeOption and its lines here.
const char* const kUsage[] = {
    "Usage: TavrelServer [options] file",
    "Options:",
    "  -v             Display the program and driver versions",
    "  --version",
    "  -V             Verbose mode, messages are dumped to console",
    "  --verbose",
    "  -l             Log messages to file",
    "  --logfile[=<file>]",
    "  --network inst=<[ipaddr][:port]> ",
    "                 Set instrument IPv4 address and port number",
    "                  default is 127.0.0.1:51001",
    "  --network bcast=<[ipaddr][:port]> ",
    "                 Set broadcasting IPv4 address and port number",
    "                  default is 127.0.0.1:51002",
    "  --plugins <policy>",
    "                 <policy> can be any of",
    "                  noplugins: Container runs but without loading plugin(s)",
    "                  nocontainer: Container does not run, thus no plugin(s)",
    "                  <plugin_name>: Container runs and tries loading the plugin with given name",
    "                    This is the default option and default <plugin_name> is nspext_default",
    "                    Only provide the base name without the file extension",
    "  --lockfile <file>",
    "                 Set lock file name to use",
    "                  default is qzTavrelMutex",
    "  -n             Start play-back paused with no file",
    "  --no-file",
    "  --sleep <N>    Minimum intra-sample sleep duration in milliseconds",
    "                 This option decreases CPU load at the expense of loosing responsiveness",
    "                 Will be ignored on some device types (such as Halvix Direct)",
    "                 Default is 0",
    "  --route ain<Y>=aout<X> route analog output X (1-4) to analog input Y (1-16)",
    "  --route ain<Y>=audout<X> route audio output X (1-2) to analog input Y (1-16)",
    "                 can be specified multiple times, for multiple routings",
    "  --audio <method>",
    "                 Use given audio output method, it can be any of the following",
    "                  portaudio: use PortAudio (default)",
    "                  rtp: use RTP/UDP network audio",
    "                  none: no audio output",
    " --device=<type> Set device type to run, it can be any of the following",
    "                  Tavrel: run neural player (default)",
    "                  Halvix: run Halvix Direct device",
    "                  Skyvo: run Skyvo device",
    "                  Emulator: run emulator (loopback) device",
    "  -r             Setup play back to read from a Halvix Direct",
    "                  (Equivalent to --device Halvix)",
    "  --halvix-direct-read",
    "  -R             Remove a residual time/speed adjustment from file playback",
    "                  This may be needed for certain systems to ensure proper",
    "                  playback of files",
    "  --no-residual-time",
    "  -L             start play-back using last file played",
    "  --last-file",
    "  --max-digital=<X> override maximum digital value for all channels to X",
    "                 default is 32764",
    "  -s             Play back file a single time as oppose to wrap",
    "  --single-player",
    "  --speed=<X>    Set the speed of playback to be X times faster than realtime",
    "                 (0 or 'inf' means play as fast as possible)",
    "                 default is 1",
    "  -A             Autostart device (e.g. file playback)",
    "  --autostart",
    "  --allow-upload <ipaddr>",
    "                 Accept file uploads into the upload folder, from this address only",
    "                  default is no upload",
    "  --allow-control <ipaddr>",
    "                 Also accept playback control from this address",
    "                  default is this computer and the broadcasting address only",
    "  --data-folder <folder>",
    "                 The folder of the recordings controllers list and open",
    "                  default is data/ below the suite's root folder",
    "  --help         Display this usage screen",
    "",
};

// A whole decimal integer, nothing else.
bool ParseLong(const char* text, long* value) {
  // Empty text has to be refused here: strtol would return 0 with `end` on the terminating zero,
  // and the test below would accept it as a number.
  if (!text || !*text) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it, so an old error would make a good number
  // fail. The value is written even when the result is false; callers have to test the result
  // first.
  errno = 0;
  *value = strtol(text, &end, 10);
  return errno == 0 && end && *end == '\0';
}

// A speed factor: a finite value of 0 or more, "inf" meaning as fast as possible (0).
bool ParseSpeed(const char* text, float* speed) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  const float value = strtof(text, &end);
  // NaN needs its own test because `value < 0` is false for it. "-inf" is below 0 and stops here,
  // before infinity is accepted.
  if (!end || *end != '\0' || std::isnan(value) || value < 0) return false;
  // Tested before ERANGE, since a number too large for a float, such as "1e50", also comes back as
  // infinity with ERANGE set. It too becomes 0, as fast as possible.
  if (std::isinf(value)) {
    *speed = 0;
    return true;
  }
  // What remains is a number too small for a float. "1e-60" would otherwise round to 0 and turn a
  // very slow speed into the fastest one.
  if (errno == ERANGE) return false;
  *speed = value;
  return true;
}

// Returns the exit status for a refused command line, so a caller can print and return in one
// statement. The message brings its own line breaks.
int Refuse(const char* message) {
  printf("%s", message);
  return 1;
}

// An allowed peer's address: -1 to go on, else the exit status.
int TakePeer(const char* what, const char** peer) {
  // inet_pton serves only as a check, and the text itself is kept. It takes four dotted decimal
  // numbers, so a host name or an IPv6 address is refused.
  in_addr address{};
  if (inet_pton(AF_INET, optarg, &address) != 1) {
    printf("Invalid %s peer address '%s'\n", what, optarg);
    return 1;
  }
  *peer = optarg;
  return -1;
}

// What the parser reports for an option it does not take, before the usage text.
void ReportUnknownOption(char** argv) {
  // getopt_long has already stepped past a long option when it reports it, so the offending text
  // stands just before optind.
  const char* argument = argv[optind - 1];
  const bool longForm = strncmp(argument, "--", 2) == 0;
  // optopt is 0 for a long name that is not known. For a long option without its argument it holds
  // that option's code, which may be 0x100 or more and no printable letter, so the long form is
  // tested before any letter is looked up or printed.
  if (optopt == 0) fprintf(stderr, "%s: unrecognized option '%s'\n", argv[0], argument);
  else if (longForm) fprintf(stderr, "%s: option '%s' requires an argument\n", argv[0], argument);
  else if (strchr(kShortOptions, optopt)) fprintf(stderr, "%s: option requires an argument -- '%c'\n", argv[0], optopt);
  else fprintf(stderr, "%s: invalid option -- '%c'\n", argv[0], optopt);
}

// One option: -1 to go on, else the exit status.
int TakeOption(int code, bool* fileGiven) {
  switch (code) {
    case 'v': g_params.version = 1; return -1;
    case 'V': g_params.verbose = 1; return -1;
    case 'l':
      g_params.logToFile = 1;
      // The letter form takes no argument and keeps the default name. A name has to be attached,
      // as in "--logfile=run.txt"; in "--logfile run.txt" the second word counts as the file to
      // play.
      if (optarg) g_params.logFileName = optarg;
      return -1;
    // Ends the parse at once with status 0; options after it are not looked at.
    case 'M': printf("%u", unsigned(sizeof(NspMemory))); return 0;
    // The setter's 0 means success, but returned as it is it would end the program with status 0.
    // Hence the mapping to -1, here and in the similar cases below.
    case kOptNetwork: return SetNetworkingAddress(optarg) == 0 ? -1 : 1;
    case kOptLockfile:
      if (!UtilIsSafeName(optarg, UTIL_LOCK_NAME_MAX)) {
        printf("Invalid lock name '%s': use 1 to 100 letters, digits, '_', '.' or '-'\n", optarg);
        return 1;
      }
      g_params.lockName = optarg;
      return -1;
    case kOptPlugins: return SetPluginPolicy(optarg) == 0 ? -1 : 1;
    case kOptRoute: return DeviceRoute(optarg) == 0 ? -1 : 1;
    case kOptAudio: return InitAudioOut(optarg) == 0 ? -1 : 1;
    case 's': g_params.playOnce = 1; return -1;
    case kOptSpeed:
      if (!ParseSpeed(optarg, &g_params.speed))
        return Refuse("speed option must be a valid, positive value \nor 0 to play as-fast-as-it-can\n");
      return -1;
    // Only satisfies the later test for a missing file. A file name on the same command line is
    // still taken.
    case 'n': *fileGiven = true; return -1;
    case kOptSleep: {
      long ms = 0;
      // Text that is no number, or one out of range, is handed on as UINT32_MAX, the same value
      // that 4294967295 gives. SetSleepTime's result then decides whether the parse goes on.
      const bool valid = ParseLong(optarg, &ms) && ms >= 0 && ms <= long(UINT32_MAX);
      return SetSleepTime(valid ? uint32_t(ms) : UINT32_MAX) == 0 ? -1 : 1;
    }
    case 'D': return SetDevicePlay(optarg) == 0 ? -1 : 1;
    case 'A': g_params.autostart = 1; return -1;
    case 'r': return SetDevicePlay("Halvix") == 0 ? -1 : 1;
    case 'L':
      // A failed load does not stop the program: it counts as "no file", and the parse goes on.
      if (FileLoad() != 0) printf("Could not locate the last file, 'no-file' selected\n");
      *fileGiven = true;
      return -1;
    case kOptMaxDigital: {
      long value = 0;
      // The upper bound of 32767 keeps the cast to int16_t exact: 40000 is refused, 32767 is taken
      // as it is, and 0 selects 32764.
      if (!ParseLong(optarg, &value) || value < 0 || value > INT16_MAX) {
        printf("max-digital option must be a valid, positive value\nor 0 to use 32764 as default\n");
        printf("%s\n", optarg);
        return 1;
      }
      g_params.maxDigital = int16_t(value == 0 ? 32764 : value);
      return -1;
    }
    case kOptAllowUpload: return TakePeer("upload", &g_params.uploadPeer);
    case kOptAllowControl: return TakePeer("control", &g_params.controlPeer);
    case kOptDataFolder: PlaybackSetDataFolder(optarg); return -1;
    case 'R': printf("?? getopt returned character code 0%o ??\n", unsigned(code)); return -1;
    default: return 1;
  }
}

}  // namespace

void show_usage_screen() {
  // Each line goes through "%s", so a percent sign in the text would be printed as it stands.
  for (const char* line : kUsage) printf("%s\n", line);
  printf("TavrelServer is licensed under the terms in LICENSE, PortAudio under those in LICENSE.portaudio.\n");
}

int NspParseCommandLine(int argc, char** argv) {
  optind = 0;  // a fresh parse, also when called again
  opterr = 0;  // unknown options are reported below
  bool fileGiven = false;
  int code;
  // getopt_long moves arguments that are not options to the end of argv, so the file name may
  // stand before, between or after the options. When the loop ends, optind points at the first of
  // them.
  while ((code = getopt_long(argc, argv, kShortOptions, kOptions, nullptr)) != -1) {
    // Asking for help ends with status 0, whereas the unknown options handled next end with 1.
    // Both print the same usage text.
    if (code == kOptHelp || (code == '?' && optopt == '?')) {
      printf("\n");
      show_usage_screen();
      return 0;
    }
    if (code == '?') {
      ReportUnknownOption(argv);
      show_usage_screen();
      return 1;
    }
    const int status = TakeOption(code, &fileGiven);
    if (status >= 0) return status;
  }
  // Waits until the loop is over, so "-v" followed by an unknown option still fails with status 1,
  // and "-v --help" shows the usage text instead.
  if (g_params.version) {
    printf("NSP Firmware v%d.%d.%d", 7, 7, 0);
    printf(" (protocol %d.%d)\n", 4, 1);
    return 0;
  }
  if (optind < argc) {
    // The device type is read only after all options have run, so a file name is refused whether
    // it stands before or after the device option.
    if (g_params.deviceType == NSP_DEVICE_HALVIX) return Refuse("Cannot specify file name with Halvix Direct device\n");
    if (g_params.deviceType == NSP_DEVICE_SKYVO) return Refuse("Cannot specify file name with Skyvo device\n");
    g_params.fileName = argv[optind++];
    if (optind < argc) {
      // Lists only the surplus names; the first one has already been taken as the file.
      printf("Too many file names: ");
      while (optind < argc) printf("%s ", argv[optind++]);
      printf("\n");
      show_usage_screen();
      return 1;
    }
  } else if (!fileGiven && g_params.deviceType == NSP_DEVICE_PLAYER) {
    // A player without a file name, -n or -L has nothing to play. The other device types go on
    // without a file.
    show_usage_screen();
    return 1;
  }
  return -1;
}
