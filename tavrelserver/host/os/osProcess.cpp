// Child processes with redirected standard streams: started by absolute path with an
// argument vector (never a shell, never PATH), inheriting only their three streams.

#include "tavrelserver/host/os/osInternal.h"
#include "tavrelserver/host/os/osUtilities.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

// Starts a child program with posix_spawn and keeps its pid and three pipes in one caller-owned
// record. The calls go in order: prepare the record, redirect the wanted streams, start the child,
// then write, read, check or kill. Each way to start ends in UtilProcessCreateWithArgs, which
// closes the server's copies of the child's ends. Checking, killing and writing go through Reap,
// which clears the record and closes the pipes once the child has ended. A pid of 0 means that no
// child is held.
extern char** environ;

namespace {

// The child's end of a stream's pipe: the read end of standard input, the write end of
// the two output streams.
int& ChildEnd(UtilProcess* process, int stream) {
  return stream == 0 ? process->std[0].readEnd : process->std[stream].writeEnd;
}

void ClosePipes(UtilProcess* process) {
  for (UtilPipe& pipe : process->std) UtilPipeClose(&pipe);
}

void Forget(UtilProcess* process) {
  process->pid = 0;
  ClosePipes(process);
}

// exit(3) gives 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Reaps the child when it has ended: 1 ended (code set, record cleared), 0 running, -1
// failed (code: the error number).
int Reap(UtilProcess* process, int* code) {
  int status = 0;
  pid_t got;
  do {
    // WNOHANG makes this a poll: it returns 0 at once while the child runs.
    got = waitpid(process->pid, &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return 0;
  if (got < 0) {
    if (code) *code = errno;
    return -1;
  }
  if (code) *code = ExitCodeOf(status);
  // Once reaped, the pid may be given to another process, so the record must drop it here. This
  // closes the read ends too, so output not yet read is gone.
  Forget(process);
  return 1;
}

int Spawn(UtilProcess* process, const char* image, const char* const* argv, const char* const* envp) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  for (int stream = 0; stream < 3; ++stream) {
    const int end = ChildEnd(process, stream);
    // A stream without a pipe (-1) is left out, so the child shares the server's own. The copy
    // dup2 makes carries no close-on-exec flag and so survives the start.
    if (end >= 0 && end != stream) posix_spawn_file_actions_adddup2(&actions, end, stream);
  }
  const char* const justImage[] = {image, nullptr};
  char* const* args = const_cast<char* const*>(argv ? argv : justImage);
  // A null list and an empty one both mean the server's own environment.
  char* const* env = (envp && envp[0]) ? const_cast<char* const*>(envp) : environ;
  pid_t pid = 0;
  const int error = posix_spawn(&pid, image, &actions, nullptr, args, env);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    // posix_spawn returns its error number instead of setting errno.
    errno = error;
    return -1;
  }
  process->pid = pid;
  return 0;
}

}  // namespace

// The server's end of each pipe never blocks, while the child's end stays blocking, as ordinary
// programs expect of their standard streams.
int UtilProcessInit(UtilProcess* process) {
  if (!process) return -1;
  process->pid = 0;
  UtilPipeInit(&process->std[0], true, false, nullptr, true);   // the child reads, the server writes
  UtilPipeInit(&process->std[1], false, true, nullptr, false);  // the child writes, the server reads
  UtilPipeInit(&process->std[2], false, true, nullptr, false);
  return 0;
}

int UtilProcessStdRedirect(UtilProcess* process, int stream, int source) {
  if (!process || stream < 0 || stream > 2 || source < -1 || source > 2) return -1;
  if (stream == 0 && source != -1) return -1;
  UtilPipe& pipe = process->std[stream];
  // A stream can be redirected once per start; a second call would overwrite open descriptors.
  if (pipe.readEnd >= 0 || pipe.writeEnd >= 0) return -1;
  if (source == -1) return UtilPipeCreate(&pipe);
  const int sourceEnd = ChildEnd(process, source);
  // A duplicate gives each record its own descriptor to close; starting at 3 keeps it clear of the
  // standard streams. To join errors to output, redirect stream 1 first and then 2 with source 1.
  const int end = sourceEnd >= 0 ? fcntl(sourceEnd, F_DUPFD_CLOEXEC, 3) : source;
  if (end < 0) return -1;
  ChildEnd(process, stream) = end;
  return 0;
}

int UtilProcessCreateWithArgs(UtilProcess* process, const char* image, const char* const* argv,
                              const char* const* envp) {
  // A held child must be reaped by a check before the record can start another.
  if (!process || process->pid != 0 || (!image && (!argv || !argv[0]))) return -1;
  const char* path = image ? image : argv[0];
  if (path[0] != '/') return -1;  // only absolute paths: no search that a planted file could win
  osdetail::IgnoreBrokenPipe();
  if (Spawn(process, path, argv, envp) != 0) return -1;
  // The child has its ends now; the server keeps only its own.
  for (int stream = 0; stream < 3; ++stream) osdetail::CloseEnd(&ChildEnd(process, stream));
  return 0;
}

// Both lists need their closing null, even when empty: with no arguments and no environment the
// call still ends in two null pointers.
int UtilProcessCreate(UtilProcess* process, const char* image, ...) {
  std::vector<const char*> argv, envp;
  va_list list;
  va_start(list, image);
  for (const char* a = va_arg(list, const char*); a; a = va_arg(list, const char*)) argv.push_back(a);
  for (const char* e = va_arg(list, const char*); e; e = va_arg(list, const char*)) envp.push_back(e);
  va_end(list);
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  return UtilProcessCreateWithArgs(process, image, argv.size() > 1 ? argv.data() : nullptr, envp.data());
}

int UtilProcessCreateFromCommand(UtilProcess* process, const char* command) {
  if (!process || !command) return -1;
  std::vector<char> text(command, command + strlen(command) + 1);
  int count = 0;
  // The first pass only counts and leaves the text as it is; the second cuts it. The extra slot in
  // argv stays null and ends the list.
  if (UtilProcessParseCommand(text.data(), &count, nullptr, 0) != 0) return -1;
  std::vector<char*> argv(size_t(count) + 1, nullptr);
  if (UtilProcessParseCommand(text.data(), &count, argv.data(), count) != 0) return -1;
  return UtilProcessCreateWithArgs(process, nullptr, argv.data(), nullptr);
}

int UtilProcessParseCommand(char* command, int* count, char** argv, int capacity) {
  if (!command || !count) return -1;
  int found = 0;
  bool quoted = false, inArgument = false;
  // The output never overtakes the input, since quotes and backslashes are dropped and a blank
  // makes room for each terminator. For /bin/x "a b" the result is two arguments, /bin/x and a b.
  char* out = command;
  for (const char* in = command; *in; ++in) {
    const char c = *in;
    // A backslash at the very end has nothing to keep and is copied as an ordinary character.
    if (c == '\\' && in[1]) {
      ++in;
    } else if (c == '"') {
      quoted = !quoted;
      // The opening quote itself starts the argument, so "" yields an empty one.
      if (!inArgument) {
        if (argv && found >= capacity) return -1;
        if (argv) argv[found] = out;
        ++found;
        inArgument = true;
      }
      continue;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArgument && argv) *out++ = '\0';
      inArgument = false;
      continue;
    }
    if (!inArgument) {
      if (argv && found >= capacity) return -1;
      if (argv) argv[found] = out;
      ++found;
      inArgument = true;
    }
    if (argv) *out++ = *in;
  }
  if (argv) *out = '\0';
  *count = found;
  return found > 0 ? 0 : -1;
}

int UtilProcessCheck(UtilProcess* process, int* code) {
  if (!process) return -1;
  if (process->pid == 0) return -2;
  const int state = Reap(process, code);
  if (state < 0) return -1;
  return state == 1 ? -2 : 0;
}

int UtilProcessKill(UtilProcess* process) {
  if (!process) return -1;
  if (process->pid == 0) return 0;
  const int state = Reap(process, nullptr);
  if (state == 1) return 0;
  // Until it is reaped the pid cannot be reused, so the signal reaches this child even if it has
  // just ended.
  return kill(process->pid, SIGKILL) == 0 ? 0 : -1;  // the record holds it until a check reaps it
}

int UtilProcessStdWrite(UtilProcess* process, const void* buffer, uint32_t* count) {
  if (!process || process->pid == 0 || process->std[0].writeEnd < 0) return -1;
  // Only a running child is written to; one found ended is reaped here.
  if (Reap(process, nullptr) != 0) return -1;
  return UtilPipeWrite(&process->std[0], buffer, count);
}

// Does not look at the child's state, so output left in the pipe can still be read after the child
// ends, until a call reaps it.
int UtilProcessStdRead(UtilProcess* process, int stream, void* buffer, uint32_t* count) {
  if (!process || (stream != 1 && stream != 2) || process->std[stream].readEnd < 0) return -1;
  return UtilPipeRead(&process->std[stream], buffer, count);
}
