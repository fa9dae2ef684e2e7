/*
 * Runs another program with posix_spawnp, its standard input from /dev/null and its output and
 * error output read through two pipes until both close, while a stop flag is checked between
 * polls. The program is then reaped, and one that was sent SIGTERM is killed with SIGKILL if it
 * has not ended within 10 seconds. ScratchFolder makes a unique folder with mkdtemp and, when
 * destroyed, makes its subfolders writable so that remove_all can empty them.
 */
#include "HostProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace qrvl::tools {

namespace fs = std::filesystem;

namespace {

// The environment of this process with `changes` set over it.
std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    // An inherited entry is dropped when it begins with "NAME=" for any changed name, so each
    // changed name appears once: with changes {("LANG","C")}, "LANG=en" is dropped and "LANG=C" is
    // appended at the end.
    for (const auto& [name, value] : changes) replaced = replaced || entry.rfind(name + "=", 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : changes) env.push_back(name + "=" + value);
  return env;
}

// The pointers point into `strings`, which must outlive the result and stay unresized; the
// trailing nullptr ends the list as spawn expects.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Reads what is there; false at the end of the pipe (or an error).
bool Drain(int fd, std::string& into, const std::function<void(std::string_view)>& onChunk) {
  char buffer[8192];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  // An interrupted or empty read keeps the pipe open; only end of file (0) or a real error closes
  // it.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) return false;
  into.append(buffer, static_cast<size_t>(n));
  if (onChunk) onChunk(std::string_view(buffer, static_cast<size_t>(n)));
  return true;
}

// Waits for the program's end; one that outlives a request to stop is killed.
int Reap(pid_t pid, bool askedToStop) {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (true) {
    // With a stop request, WNOHANG lets the loop check the deadline; otherwise it blocks until the
    // program ends.
    const pid_t r = ::waitpid(pid, &status, askedToStop ? WNOHANG : 0);
    if (r == pid) return status;
    if (r < 0 && errno != EINTR) return status;
    if (askedToStop && std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      askedToStop = false;  // now wait for it without a deadline
    }
    // r is 0 only under WNOHANG, while the program still runs.
    if (r == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

std::string ProgramRun::Ending() const {
  if (Stopped) return "stopped";
  std::string what =
      Signal != 0 ? "ended by signal " + std::to_string(Signal) : "exit code " + std::to_string(ExitCode);
  // Its last words say most.
  std::string err = Err;
  while (!err.empty() && (err.back() == '\n' || err.back() == '\r')) err.pop_back();
  // Trailing newlines are trimmed first: Err "a\nb\n" becomes "a\nb", and the text after the last
  // break gives "exit code 5: b".
  const size_t line = err.find_last_of("\r\n");
  if (!err.empty()) what += ": " + (line == std::string::npos ? err : err.substr(line + 1));
  return what;
}

Outcome<ProgramRun> RunProgram(const std::vector<std::string>& argv, const ProgramOptions& options) {
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  // O_CLOEXEC keeps these ends out of the child; dup2 onto 1 and 2 gives it copies without the
  // flag.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    const int error = errno;
    for (int fd : {out[0], out[1], err[0], err[1]})
      if (fd >= 0) ::close(fd);
    return Fail(std::string("cannot start it: ") + std::strerror(error));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<std::string> args = argv;
  std::vector<std::string> env = Environment(options.Environment);
  std::vector<char*> argp = Pointers(args), envp = Pointers(env);
  pid_t pid = 0;
  // argv.at(0) throws std::out_of_range for an empty argv.
  const int spawned = ::posix_spawnp(&pid, argv.at(0).c_str(), &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) {
    ::close(out[0]);
    ::close(err[0]);
    return Fail("cannot start it: " + argv[0] + ": " + std::strerror(spawned));
  }
  ProgramRun run;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  bool open[2] = {true, true};
  while (open[0] || open[1]) {
    // SIGTERM is sent once; Stopped then gives Reap its deadline.
    if (options.Stop != nullptr && *options.Stop != 0 && !run.Stopped) {
      run.Stopped = true;
      ::kill(pid, SIGTERM);
    }
    // A negative fd makes poll skip a pipe that is already closed.
    for (int i = 0; i < 2; ++i) fds[i].fd = open[i] ? (i == 0 ? out[0] : err[0]) : -1;
    // Wakes at least every 200 ms to see the stop request.
    if (::poll(fds, 2, 200) < 0 && errno != EINTR) break;
    // On POLLHUP or POLLERR the read returns 0 or fails, which marks the pipe closed.
    if (open[0] && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) open[0] = Drain(out[0], run.Out, nullptr);
    if (open[1] && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
      open[1] = Drain(err[0], run.Err, options.OnErrorOutput);
  }
  ::close(out[0]);
  ::close(err[0]);
  const int status = Reap(pid, run.Stopped);
  if (WIFSIGNALED(status)) run.Signal = WTERMSIG(status);
  // ExitCode keeps -1 when a signal ended the program.
  if (WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
  return run;
}

ScratchFolder::ScratchFolder() {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  // Falls back to /tmp when the temporary folder cannot be found; mkdtemp fills in the XXXXXX in
  // place.
  std::string pattern = (ec ? fs::path("/tmp") : base) / "qrvl-disc-XXXXXX";
  // On failure path_ stays empty, so Made() is false and the destructor does nothing.
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  // Folders extracted from a disc are read-only: their entries could not go.
  for (fs::recursive_directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
    // Symbolic links are skipped because permissions would follow them and change their targets.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

}  // namespace qrvl::tools
