#pragma once
// The emulator's one door to the operating system for everything that is not plain C
// library or socket work: monotonic ticks and sleeping, the program's own path, pipes,
// child processes, the single-instance lock, threads, in-process locks, an atomic
// compare-exchange, named shared memory and run-time libraries.
//
// Every operation takes a caller-owned record (globals in practice), prepared with its
// initialisation operation, and returns 0 for success and -1 for failure, with the further
// codes listed per operation. Nothing here allocates a record for the caller, throws or
// prints (UtilHiResGetFreq excepted).
//
// Named objects (pipes, shared memory, locks) live in the suite's object namespace:
// a pipe is a FIFO "<runtime>/<namespace>.<name>.pipe", shared memory the POSIX object
// "/<namespace>.<name>", the lock the lock file "<runtime>/<namespace>.<name>.lock" that
// the suite's lock test (qzCheckMutex) probes. Names are plain: letters, digits, '_', '.'
// and '-' only (UtilIsSafeName), never a path.

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

// ---- Names ---------------------------------------------------------------------------

constexpr size_t UTIL_NAME_CHARS = 256;    // name fields of the records, NUL included
constexpr size_t UTIL_LOCK_NAME_MAX = 100;  // the longest lock name

// Whether `name` is 1..maxLength characters of [A-Za-z0-9_.-] and not "." or "..".
bool UtilIsSafeName(const char* name, size_t maxLength);

// ---- Time and paths ------------------------------------------------------------------

// Monotonic nanoseconds: never steps back when the wall clock is set.
uint64_t UtilHiResGetTicks();
// Ticks per second of UtilHiResGetTicks (1e9). Time is computed from 64-bit ticks in
// double precision, never in 32-bit floats.
double UtilHiResGetFreq();
void UtilSleep(uint32_t milliseconds);

// The running program's full path, zero-filled to `size`; -1 when it cannot be had or
// does not fit in size - 1 characters (a cut path names another file).
int UtilProcessGetCurrentPath(char* buffer, size_t size);
// The program's folder (without the trailing '/') into `folder` (256 bytes) and its file
// name into `image` (256 bytes); either may be null, not both.
int UtilProcessGetAbsolutePathAndImage(char* folder, char* image);

// ---- Pipes ---------------------------------------------------------------------------

// Bytes an overlapped (non-blocking) side keeps while the system cannot take them.
constexpr uint32_t UTIL_PIPE_QUEUE_BYTES = 16384;
// Buffer of a named pipe in each direction.
constexpr uint32_t UTIL_PIPE_BUFFER_BYTES = 4096;

struct UtilPipe {
  int readEnd;        // -1 when absent
  int writeEnd;       // -1 when absent
  bool readSync;      // false: the read end never blocks ("overlapped")
  bool writeSync;     // false: the write end never blocks
  char name[UTIL_NAME_CHARS];  // empty for an anonymous pipe
  bool pending;       // bytes wait in `queue` for the write end
  bool serverWrites;  // the creating side writes the pipe (false: it reads it)
  bool madeFifo;      // this record created the FIFO and removes it when it closes
  uint32_t queued;
  uint8_t queue[UTIL_PIPE_QUEUE_BYTES];
};

int UtilPipeInit(UtilPipe* pipe, bool readSync, bool writeSync, const char* name, bool serverWrites);
// An anonymous pipe when both sides are synchronous and there is no name; otherwise the
// named pipe (refused, -1, when it exists already) or a pipe with a non-blocking side.
int UtilPipeCreate(UtilPipe* pipe);
// Opens the far end of an existing named pipe.
int UtilPipeOpen(UtilPipe* pipe);
int UtilPipeClose(UtilPipe* pipe);
// 0 written; 2 taken but still waiting for room (kept in the record and written first by
// the next call: nothing is lost or reordered); -1 failure (nothing taken). `count`: in the
// bytes to write, out the bytes written now (0 when pending).
int UtilPipeWrite(UtilPipe* pipe, const void* buffer, uint32_t* count);
// 0 read (count = bytes read), 1 nothing available (count 0), -1 failure (also when the
// writer has gone and nothing is left).
int UtilPipeRead(UtilPipe* pipe, void* buffer, uint32_t* count);
// As UtilPipeWrite, then while bytes are pending up to `retries` more attempts `ms` apart
// to pass them on: 0 written, -1 failure, -2 still pending (also at once with 0 retries).
int UtilPipeWriteRetry(UtilPipe* pipe, const void* buffer, uint32_t count, uint32_t retries, uint32_t ms);

// ---- Processes -----------------------------------------------------------------------

struct UtilProcess {
  pid_t pid;         // 0 when no process is held
  UtilPipe std[3];   // the child's standard input, output and error
};

int UtilProcessInit(UtilProcess* process);
// stream 0..2; source -1 (a new pipe to the server) or 0..2 (the child's end of that
// stream's pipe, else the server's own standard handle: 2 into 1 sends errors to output).
int UtilProcessStdRedirect(UtilProcess* process, int stream, int source);
// Starts the program at the absolute path `image` (or argv[0] when image is null) with
// the argument list (null-terminated; just the image when null) and the environment
// list (null-terminated; the server's own when null or empty). Never a shell or PATH.
int UtilProcessCreateWithArgs(UtilProcess* process, const char* image, const char* const* argv,
                              const char* const* envp);
// Arguments then environment strings, each list ended by a null pointer.
int UtilProcessCreate(UtilProcess* process, const char* image, ...);
// Splits the command text (its first word an absolute path) and starts it.
int UtilProcessCreateFromCommand(UtilProcess* process, const char* command);
// Splits a command line at blanks; a double quote toggles quoting, a backslash keeps the
// next character; quotes and backslashes are removed. With `argv` (room for `capacity`
// pointers) the text is cut in place into the arguments; without it only counted.
// -1 for a null text, no argument, or more arguments than `capacity`.
int UtilProcessParseCommand(char* command, int* count, char** argv, int capacity);
// 0 while the child runs; -2 when none is held or it has ended (code: its exit code, or
// 128 + signal when a signal ended it; the record is cleared and the pipes closed); -1
// when its state cannot be read (code: the error number).
int UtilProcessCheck(UtilProcess* process, int* code);
// Kills a running child (it then reads back through UtilProcessCheck as 128 + 9); 0 when
// none is held or it has ended already.
int UtilProcessKill(UtilProcess* process);
int UtilProcessStdWrite(UtilProcess* process, const void* buffer, uint32_t* count);
int UtilProcessStdRead(UtilProcess* process, int stream, void* buffer, uint32_t* count);

// ---- Single-instance lock ------------------------------------------------------------

struct UtilLock;  // a held lock file

// -1 when the name is not safe, the lock cannot be made, or another process holds it.
// The kernel drops the lock when the holder dies, so a dead server never blocks a new one.
int UtilSystemLockAquire(UtilLock** handle, const char* name);
int UtilSystemLockRelease(UtilLock** handle, const char* name);
// Removes the named pipe and shared-memory object `name` left by a holder that died.
// Only the holder of the lock whose name they carry may call it. 1 when something was
// removed, 0 when nothing was left, -1 for a name that is not safe.
int UtilRemoveStaleNamedObject(const char* name);

// ---- Threads, locks, atomics ---------------------------------------------------------

struct UtilThread {
  pthread_t thread;
  bool hasThread;
  std::atomic<int32_t> state;  // -1 starting, 1 running, 0 ended
  uint32_t (*routine)(void*);
  void* argument;
  std::mutex lock;  // lives as long as the record
  uint32_t result;
};

int UtilThreadInit(UtilThread* thread);
int UtilThreadCreate(UtilThread* thread, uint32_t (*routine)(void*), void* argument);
int UtilThreadJoin(UtilThread* thread);
// 0 ended and joined, 1 time ran out, -1 failed wait.
int UtilThreadTimedJoin(UtilThread* thread, uint32_t milliseconds);
// 0 starting or running; -2 no thread or it has ended (code: the routine's result);
// -1 failed (code: the error number) or a null record.
int UtilThreadCheck(UtilThread* thread, int* code);

struct UtilMutex {
  std::mutex section;
  std::atomic<uint32_t> initialised;
};

int UtilMutexInit(UtilMutex* mutex);
int UtilMutexAtomicInit(UtilMutex* mutex);
int UtilMutexLock(UtilMutex* mutex);
// Offers no timed wait: always -1 without locking.
int UtilMutexTimedLock(UtilMutex* mutex);
int UtilMutexUnLock(UtilMutex* mutex);
// 1 when it was never initialised.
int UtilMutexRelease(UtilMutex* mutex);

// Full-barrier compare-exchange on an aligned 32-bit word (shared memory included):
// 0 stored, -1 the word differed (or is not aligned).
int UtilAtomicCompareExchange(uint32_t* word, uint32_t expected, uint32_t desired);

// ---- Shared memory -------------------------------------------------------------------

struct UtilSharedMemory {
  void** view;   // the caller's view pointer, set when mapped
  int handle;    // -1 when none
  uint64_t size;
  char name[UTIL_NAME_CHARS];
  bool readOnly;
  bool creator;  // removes the name when released
};

int UtilSharedMemoryInit(UtilSharedMemory* memory, const char* name, void** view, uint64_t size, bool readOnly);
// -2 when an object of the name exists; -1 when already mapped, the size needs more than
// 32 bits, or a step fails.
int UtilSharedMemoryCreate(UtilSharedMemory* memory);
// Maps an existing object of this user that holds at least the record's size.
int UtilSharedMemoryMap(UtilSharedMemory* memory);
int UtilSharedMemoryRelease(UtilSharedMemory* memory);

// ---- Run-time libraries --------------------------------------------------------------

typedef void* UtilDll;

int UtilDllInit(UtilDll* handle);
// Loads the plain file name from `folder` (-1 when the folder is empty or folder and name
// exceed 255 characters), else, or when it is not there, from the program's own folder;
// never through the system search. -2 when it cannot be loaded.
int UtilDllOpen(UtilDll* handle, const char* file, const char* folder);
int UtilDllLoadSymbol(UtilDll* handle, const char* symbol, void** address);
int UtilDllLoadSymbol_32(UtilDll* handle, const char* symbol, uint32_t* value);
int UtilDllLoadSymbol_16(UtilDll* handle, const char* symbol, uint16_t* value);
