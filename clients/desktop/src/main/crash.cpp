/*
 * Writes a short text report while the process is dying, then lets it end through whatever
 * handling was in place before. Installation fills the globals up front, since a signal handler
 * should not work out time zones or file names itself. Signals, std::terminate and fatal() meet in
 * report(), where a single thread claims the one report. The abort that follows a terminate or
 * fatal report comes back as SIGABRT, finds the claim held by the same thread and passes straight
 * on to the earlier handler or the default action.
 */
#include "main/crash.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include <dirent.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include "config/folders.hpp"
#include "config/private_files.hpp"
#include "config/text.hpp"
#include "config/version.hpp"

namespace tegul::startup {

namespace {

// ---- state fixed at installation, read by the handlers ----

constexpr std::size_t path_capacity = 4096;
// An empty string means no folder is installed, and crash_report_write then does nothing.
char g_folder[path_capacity];
std::atomic<bool> g_installed{false};
std::atomic<ThreadNameSource> g_thread_name{nullptr};
// Taken once because localtime_r may lock and read time zone data; a clock change after
// installation does not show in the stamps.
long g_utc_offset = 0;  // local time minus UTC, in seconds, as at installation
std::terminate_handler g_previous_terminate = nullptr;
// The main program's loaded range and file name, for places given as offsets.
std::uintptr_t g_image_begin = 0;
// One past the last byte. Begin and end both start at 0, so until find_image has run no address
// counts as inside the program.
std::uintptr_t g_image_end = 0;
std::uintptr_t g_image_base = 0;
char g_image_name[256] = "tegul";

constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Filled by installation, index for index with fatal_signals; on_signal relies on the two arrays
// matching.
struct sigaction g_previous[std::size(fatal_signals)];

// The thread that is writing (or wrote) the report; others wait for it.
std::atomic<long> g_writer{0};
// Set after the report is finished, which releases the threads in wait_for_report.
std::atomic<bool> g_written{false};

long own_tid() noexcept { return static_cast<long>(::syscall(SYS_gettid)); }

// ---- a small fixed buffer for texts built without allocation ----

struct Text {
  // Holds a full path plus 512 bytes of other text. What does not fit is cut off silently, and one
  // byte stays reserved for the closing zero.
  char data[path_capacity + 512];
  std::size_t size = 0;

  void add(std::string_view s) noexcept {
    std::size_t n = std::min(s.size(), sizeof data - 1 - size);
    std::memcpy(data + size, s.data(), n);
    size += n;
    data[size] = '\0';
  }
  // Collects the digits from the lowest up, pads with zeros to the width and adds them in reverse:
  // 7 with width 2 gives "07". The do loop makes 0 print as one digit.
  void add_number(unsigned long long v, unsigned base = 10, int width = 0) noexcept {
    char digits[32];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[v % base];
      v /= base;
    } while (v != 0 && n < 32);
    while (n < width && n < 32) digits[n++] = '0';
    while (n > 0) add(std::string_view(&digits[--n], 1));
  }
  std::string_view view() const noexcept { return {data, size}; }
};

void write_all(int fd, std::string_view s) noexcept {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    // A signal that interrupts the write is no failure, so the same rest is tried again; other
    // errors give up on the text.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

// "%Y%m%d-%H%M%S" of the local time.
void add_stamp(Text& out) noexcept {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  long long t = static_cast<long long>(now.tv_sec) + g_utc_offset;
  // Rounds down for times before 1970 too: t = -1 gives day -1 and second 86399, where plain
  // division would give day 0 and a negative second.
  long long days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
  long long secs = t - days * 86400;
  // Civil date from days since 1970-01-01 (proleptic Gregorian).
  long long z = days + 719468;
  // Works in eras of 400 years, 146097 days each, with years that begin on 1 March so that the
  // leap day comes last. Day 0 gives z = 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10,
  // thus 1 January.
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long d = doy - (153 * mp + 2) / 5 + 1;
  long long m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year before: in the example 1969 becomes 1970.
  if (m <= 2) ++y;
  out.add_number(static_cast<unsigned long long>(y), 10, 4);
  out.add_number(static_cast<unsigned long long>(m), 10, 2);
  out.add_number(static_cast<unsigned long long>(d), 10, 2);
  out.add("-");
  out.add_number(static_cast<unsigned long long>(secs / 3600), 10, 2);
  out.add_number(static_cast<unsigned long long>(secs / 60 % 60), 10, 2);
  out.add_number(static_cast<unsigned long long>(secs % 60), 10, 2);
}

bool is_report_name(std::string_view name) noexcept {
  return name.size() >= 6 && name.starts_with("crash-") && name.ends_with(".txt");
}

// Calls f(name) for every entry of the open folder; stops early when f says so.
template <class F>
void each_entry(int dir, F&& f) noexcept {
  ::lseek(dir, 0, SEEK_SET);
  alignas(8) char buf[8192];
  for (;;) {
    // Reads entries by system call into a stack buffer, because opendir would allocate.
    long n = ::syscall(SYS_getdents64, dir, buf, sizeof buf);
    if (n <= 0) return;
    for (long at = 0; at < n;) {
      auto* entry = reinterpret_cast<struct dirent64*>(buf + at);
      at += entry->d_reclen;
      std::string_view name(entry->d_name);
      if (is_report_name(name) && config::is_utf8(name)) f(name);
    }
  }
}

// Deletes every report of the open folder but the crash_keep greatest names.
void keep_newest(int dir) noexcept {
  // The names carry the stamp with the largest unit first and fixed widths, so the greatest name
  // is the newest report.
  char kept[crash_keep][256];
  std::size_t count = 0;
  each_entry(dir, [&](std::string_view name) {
    if (name.size() >= 256) return;
    // Insertion into a list sorted from greatest to smallest.
    std::size_t at = 0;
    while (at < count && std::string_view(kept[at]) > name) ++at;
    // Smaller than all the kept names, so it has no place in the list.
    if (at == crash_keep) return;
    // With a full list of ten, last is 9: the shift overwrites the smallest name. With three
    // names, last is 3 and nothing is lost.
    std::size_t last = count < crash_keep ? count : crash_keep - 1;
    for (std::size_t i = last; i > at; --i) std::memcpy(kept[i], kept[i - 1], 256);
    std::memcpy(kept[at], name.data(), name.size());
    kept[at][name.size()] = '\0';
    if (count < crash_keep) ++count;
  });
  // With fewer names than the limit there is nothing to delete, and kept[crash_keep - 1] would be
  // uninitialised.
  if (count == crash_keep) {
    const std::string_view smallest_kept(kept[crash_keep - 1]);
    // A folder changed while it is read may hide entries: read it again
    // until a pass deletes nothing.
    for (int pass = 0; pass < 4; ++pass) {
      bool deleted = false;
      each_entry(dir, [&](std::string_view name) {
        if (name < smallest_kept && ::unlinkat(dir, name.data(), 0) == 0) deleted = true;
      });
      if (!deleted) break;
    }
  }
}

const char* signal_name(int sig) noexcept {
  switch (sig) {
    case SIGSEGV: return "sinal SIGSEGV";
    case SIGBUS: return "sinal SIGBUS";
    case SIGFPE: return "sinal SIGFPE";
    case SIGILL: return "sinal SIGILL";
    case SIGABRT: return "sinal SIGABRT";
    case SIGTRAP: return "sinal SIGTRAP";
    case SIGSYS: return "sinal SIGSYS";
    default: return "sinal";
  }
}

std::uintptr_t program_counter(void* context) noexcept {
  if (context == nullptr) return 0;
  auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

// Waits for the report of another thread; the process ends soon after.
void wait_for_report() noexcept {
  // Waits at most 300 times 10 ms, about three seconds, so a writer that hangs cannot keep the
  // process alive for good.
  for (int i = 0; i < 300 && !g_written.load(); ++i) {
    struct timespec ten_ms {0, 10'000'000};
    ::nanosleep(&ten_ms, nullptr);
  }
}

// Claims the report for this thread: true when this thread is to write it.
bool claim_report() noexcept {
  const long tid = own_tid();
  long expected = 0;
  // Thread ids are above 0, so 0 stands for unclaimed. The claim is not given back, which limits
  // report() to one report per process.
  if (g_writer.compare_exchange_strong(expected, tid)) return true;
  // On failure, expected holds the writer's id. If that is this thread, it crashed while writing
  // or is aborting after its report, and waiting would only stall it.
  if (expected != tid) wait_for_report();
  return false;
}

void report(const CrashInfo& info) noexcept {
  if (claim_report()) {
    crash_report_write(info);
    g_written.store(true);
  }
}

void on_signal(int sig, siginfo_t* si, void* context) {
  // The previous handler may let the interrupted code go on, which must find its errno unchanged.
  const int saved_errno = errno;
  std::size_t index = 0;
  while (index < std::size(fatal_signals) && fatal_signals[index] != sig) ++index;

  const std::uintptr_t pc = program_counter(context);
  Text place;
  // An offset from the load address stays the same from run to run although the program is loaded
  // elsewhere each time: base 0x5000 and counter 0x6234 give "+0x1234".
  if (pc >= g_image_begin && pc < g_image_end) {
    place.add(g_image_name);
    place.add("+0x");
    place.add_number(pc - g_image_base, 16);
  } else {
    place.add("0x");
    place.add_number(pc, 16);
  }
  ThreadNameSource name = g_thread_name.load();
  report({name ? name() : "", place.data, 0, signal_name(sig)});

  // End as the signal would have: the previous handler when there was one,
  // else the default action.
  if (index < std::size(fatal_signals)) {
    const struct sigaction& previous = g_previous[index];
    ::sigaction(sig, &previous, nullptr);
    // sa_flags tells which of the two handler forms was registered; calling the wrong one would
    // pass the wrong arguments.
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
      previous.sa_sigaction(sig, si, context);
      errno = saved_errno;
      return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
      previous.sa_handler(sig);
      errno = saved_errno;
      return;
    }
  }
  // Reached when the earlier handling was the default or to ignore the signal; both now end in the
  // default action. The signal is blocked while its handler runs, so the raised one is delivered
  // on return.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
  errno = saved_errno;
}

void on_terminate() {
  const char* message = nullptr;
  // Terminate can also be called with no exception in flight; the message then stays null and the
  // report says "(sem texto)", as it does for exceptions not derived from std::exception.
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      message = ex.what();
    } catch (...) {
    }
  }
  ThreadNameSource name = g_thread_name.load();
  report({name ? name() : "", "?", 0, message ? std::string_view(message) : std::string_view()});
  // A terminate handler must not return; abort covers an earlier one that does.
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

int find_image(struct dl_phdr_info* info, std::size_t, void*) {
  // The first object listed is the program itself.
  std::uintptr_t lo = UINTPTR_MAX, hi = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    // Only loadable segments occupy memory at run time; the range spans from the lowest start to
    // the highest end of them.
    if (ph.p_type != PT_LOAD) continue;
    lo = std::min<std::uintptr_t>(lo, info->dlpi_addr + ph.p_vaddr);
    hi = std::max<std::uintptr_t>(hi, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
  }
  g_image_begin = lo;
  g_image_end = hi;
  g_image_base = info->dlpi_addr;
  // A nonzero result stops dl_iterate_phdr, so the libraries listed later do not overwrite the
  // range.
  return 1;
}

}  // namespace

void crash_report_write(const CrashInfo& info) noexcept {
  if (g_folder[0] == '\0') return;
  Text stamp;
  add_stamp(stamp);

  // Reports hold what the program was doing: a private file in a private folder.
  const int dir = config::private_folder_open(g_folder);
  if (dir < 0) return;
  Text name;
  name.add("crash-");
  name.add(stamp.view());
  name.add(".txt");
  int fd = config::private_file_open(dir, name.data, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) {
    ::close(dir);
    return;
  }
  const char* thread = info.thread != nullptr && info.thread[0] != '\0' ? info.thread : "sem nome";
  Text head;
  head.add("Tegul ");
  head.add(version);
  head.add(" caiu em ");
  head.add(stamp.view());
  head.add("\nthread: ");
  head.add(thread);
  head.add("\nlugar: ");
  head.add(info.file != nullptr ? info.file : "?");
  head.add(":");
  head.add_number(info.line);
  head.add("\nmotivo: ");
  write_all(fd, head.view());
  // Written straight from the caller's view, so a long message is not cut to the size of the head
  // buffer.
  write_all(fd, info.message.data() != nullptr ? info.message : std::string_view("(sem texto)"));
  write_all(fd, "\n");
  ::close(fd);
  // Runs after the new report exists, so that it counts among the ten.
  keep_newest(dir);
  ::close(dir);
}

void install_crash_hook_in(const std::filesystem::path& log_folder, ThreadNameSource thread_name) {
  const std::string folder = log_folder.string();
  // A path that does not fit leaves everything as it was: no handlers on a first call, the old
  // folder on a later one.
  if (folder.size() >= path_capacity) return;
  std::memcpy(g_folder, folder.c_str(), folder.size() + 1);
  // An empty path means the working folder, but an empty g_folder means not installed, hence the
  // dot.
  if (g_folder[0] == '\0') std::memcpy(g_folder, ".", 2);
  g_thread_name.store(thread_name);

  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) != nullptr) g_utc_offset = local.tm_gmtoff;

  ::dl_iterate_phdr(find_image, nullptr);
  if (auto program = config::program_path()) {
    std::string name = program->filename().string();
    if (name.size() < sizeof g_image_name) std::memcpy(g_image_name, name.c_str(), name.size() + 1);
  }

  // Installing twice would store on_signal as its own previous handler, and a crash would then
  // call it in circles.
  if (g_installed.exchange(true)) return;  // the handlers stay; only the folder changed

  // A stack of its own for the handler, so that a stack overflow on this
  // thread can still be reported.
  static char alt_stack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = alt_stack;
  ss.ss_size = sizeof alt_stack;
  ::sigaltstack(&ss, nullptr);

  struct sigaction action {};
  action.sa_sigaction = on_signal;
  // SA_ONSTACK makes the handler use the alternate stack above; without it a stack overflow would
  // leave no room to run on.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  ::sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(fatal_signals); ++i) ::sigaction(fatal_signals[i], &action, &g_previous[i]);
  g_previous_terminate = std::set_terminate(on_terminate);
}

bool install_crash_hook(ThreadNameSource thread_name) {
  auto folder = config::log_dir();
  if (!folder) return false;
  install_crash_hook_in(*folder, thread_name);
  return true;
}

void fatal(std::string_view message, CallSite where) {
  ThreadNameSource name = g_thread_name.load();
  // Before installation there is no folder to write to, so the process just aborts.
  if (g_installed.load()) report({name ? name() : "", where.file, where.line, message});
  std::abort();
}

std::vector<std::string> crash_file_names_retain(std::vector<std::string> names) {
  std::erase_if(names, [](const std::string& n) { return !is_report_name(n); });
  return names;
}

}  // namespace tegul::startup
